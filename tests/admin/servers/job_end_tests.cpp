// The one way every face ends a job, against RAVODU.EXE: what it gives the face and the audit
// record for each answer of the server, for a missing key and for a server not reached.
#include "admin/servers/job_end.h"

#include "fake_peer.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The server is started with this key and the cases put the same one in VORA_JOB_END_KEY, so
// client and server agree wherever a key is set.
const char kKey[] = "00112233445566778899aabbccddeeff";

// The demo's jobs, with whoever runs the test as the server's administrator.
std::string demo_data() {
    std::ifstream in(RAVODU_DEMO_DATA);
    std::ostringstream s;
    s << in.rdbuf();
    // The array has nine zeroed bytes and eight are offered, so a name of eight characters still
    // ends in a zero.
    char name[9] = {};
    local_user_name(name, 8);
    std::string user = name;
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(user.begin(), user.end(), user.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return s.str() + "ADMIN: " + user + "\n";
}

} // namespace

TEST(EndServerJob, EachAnswerItsOutcome) {
    RavoduProcess server;
    ASSERT_TRUE(server.start(demo_data(), {}, kKey));
    const std::string text = std::to_string(server.port) + "@127.0.0.1";
    RefusingPort refusing;
    // The order of the cases matters, because they share one running server: the first ends job
    // 4312, which is why the second, asking for the same job, gets kEndJobNotFound.
    struct Case {
        const char* name;
        std::string server;
        JobRef job;
        bool key;
        AuditResult result;
        int code;
        bool reached;
        std::string title;
    } cases[] = {
        {"ended", text, {4312, "ws-alice"}, true, AuditResult::Done, kEndJobDone, true, ""},
        {"ended already",
         text,
         {4312, "ws-alice"},
         true,
         AuditResult::Refused,
         kEndJobNotFound,
         true,
         "KILL ERROR"},
        {"no key",
         text,
         {10077, "ws-bob"},
         false,
         AuditResult::Refused,
         kEndJobNoKey,
         true,
         "KILL ERROR"},
        {"not reached",
         std::to_string(refusing.port) + "@127.0.0.1",
         {10077, "ws-bob"},
         true,
         AuditResult::Failed,
         0,
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key)
            setenv("VORA_JOB_END_KEY", kKey, 1);
        else
            unsetenv("VORA_JOB_END_KEY");
        JobEndResult r = EndServerJob(c.server, c.job, AuditFace::Voralic);
        EXPECT_EQ(r.outcome.result, c.result);
        EXPECT_EQ(r.outcome.code, c.code);
        EXPECT_EQ(r.reached, c.reached);
        EXPECT_EQ(r.failure.has_value(), c.result != AuditResult::Done);
        // The table leaves the title of an unreached server empty, since that text comes from the
        // connection failure; the two titles are then compared with each other.
        if (c.reached) {
            EXPECT_EQ(r.outcome.title, c.title);
        } else {
            // A fatal check, because the next line dereferences the optional.
            ASSERT_TRUE(r.failure);
            EXPECT_EQ(r.outcome.title, r.failure->title) << "the connection's own box";
        }
    }
    // The environment belongs to the whole process, so the key must not stay behind for later
    // tests.
    unsetenv("VORA_JOB_END_KEY");
}
