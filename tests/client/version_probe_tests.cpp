// Probing many servers at once must give every server the answer a probe of it alone gives, and
// must choose the first acceptable one in order, however fast the later ones answer.
#include "client/version_probe.h"

#include "client/net_error.h"
#include "client/protocol.h"
#include "client/requests.h"
#include "fake_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <variant>

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

namespace {

enum class Kind { New, Old, Refusing, Mute, Unreachable, Closing, OtherReply, Huge };

const char* kind_name(Kind k) {
    static const char* names[] = {"New",         "Old",     "Refusing",   "Mute",
                                  "Unreachable", "Closing", "OtherReply", "Huge"};
    return names[static_cast<int>(k)];
}

void PrintTo(Kind k, std::ostream* os) {
    *os << kind_name(k);
}

Bytes version_reply(const std::string& text, uint16_t code = kReplyVersion) {
    Bytes p(2 + text.size() + 1, 0); // the code, the text and its zero byte
    p[0] = static_cast<unsigned char>(code & 0xff);
    p[1] = static_cast<unsigned char>(code >> 8);
    std::copy(text.begin(), text.end(), p.begin() + 2);
    return framed(p);
}

// Filling a queue takes a while; attempts that never complete can share one.
const FullBacklogPort& full_backlog() {
    static FullBacklogPort port;
    return port;
}

// One server of a kind, listening on its own port for one probe.
struct Server {
    std::variant<std::monostate, std::unique_ptr<FakePeer>, std::unique_ptr<RefusingPort>,
                 std::unique_ptr<SilentPort>>
        holder;
    int port = 0;

    explicit Server(Kind k) {
        switch (k) {
        case Kind::New:
            answer({version_reply("1.30 new")});
            break;
        case Kind::Old:
            answer({version_reply("1.21 old")});
            break;
        case Kind::OtherReply:
            answer({version_reply("1.30", kReplyProductInfo)});
            break;
        case Kind::Huge:
            answer({framed(Bytes(5000, 'x'))});
            break;
        case Kind::Closing:
            answer({});
            break;
        case Kind::Refusing:
            port = keep(std::make_unique<RefusingPort>());
            break;
        case Kind::Mute:
            port = keep(std::make_unique<SilentPort>());
            break;
        case Kind::Unreachable:
            port = full_backlog().port;
            break;
        }
    }
    void answer(std::vector<Bytes> replies) {
        std::vector<PeerStep> steps;
        for (Bytes& r : replies)
            steps.push_back({std::move(r), 0ms});
        port = keep(std::make_unique<FakePeer>(std::move(steps)));
    }
    template <class T> int keep(std::unique_ptr<T> p) {
        int n = p->port;
        holder = std::move(p);
        return n;
    }
};

ServerEntry group(const std::vector<int>& ports) {
    ServerEntry e;
    for (int p : ports)
        e.members[e.member_count++] = ServerMember{"127.0.0.1", p};
    return e;
}

// Short waits keep the table quick; silent servers are bounded by them alone.
const ProbeWaits kShort{0.75, 750, 750, 750};

bool accepts(const VersionProbe& v) {
    return v.opened && v.version >= 1.22f;
}

// What a probe of a server of this kind must say.
void expect_answer(Kind k, const VersionProbe& v) {
    SCOPED_TRACE(kind_name(k));
    ASSERT_TRUE(v.finished);
    switch (k) {
    case Kind::New:
        EXPECT_TRUE(v.opened);
        EXPECT_FLOAT_EQ(v.version, 1.30f);
        EXPECT_EQ(v.version_text, "1.30 new");
        break;
    case Kind::Old:
        EXPECT_TRUE(v.opened);
        EXPECT_FLOAT_EQ(v.version, 1.21f);
        EXPECT_EQ(v.version_text, "1.21 old");
        break;
    case Kind::Mute:
    case Kind::Closing:
    case Kind::Huge:
        EXPECT_TRUE(v.opened);
        EXPECT_EQ(v.version, static_cast<float>(kVersionShortReply));
        break;
    case Kind::OtherReply:
        EXPECT_TRUE(v.opened);
        EXPECT_EQ(v.version, static_cast<float>(kVersionOtherReply));
        break;
    case Kind::Refusing:
        EXPECT_FALSE(v.opened);
        EXPECT_NE(v.open_error, kNetOk);
        break;
    case Kind::Unreachable:
        EXPECT_FALSE(v.opened);
        EXPECT_EQ(v.open_error, kNetErrTimeout);
        break;
    }
}

using Mix = std::vector<Kind>;

std::vector<Mix> all_mixes_of_three() {
    const Kind kinds[] = {Kind::New, Kind::Old, Kind::Refusing, Kind::Mute, Kind::Unreachable};
    std::vector<Mix> mixes;
    for (Kind a : kinds)
        for (Kind b : kinds)
            for (Kind c : kinds)
                mixes.push_back({a, b, c});
    return mixes;
}

std::string mix_name(const ::testing::TestParamInfo<Mix>& info) {
    std::string name;
    for (Kind k : info.param)
        name += kind_name(k);
    return name;
}

} // namespace

class ProbeMix : public ::testing::TestWithParam<Mix> {};

// The one-by-one rule: the first server in order that answers 1.22 or higher.
TEST_P(ProbeMix, ChoosesTheFirstAcceptableServerInOrder) {
    const Mix& mix = GetParam();
    std::vector<std::unique_ptr<Server>> servers;
    std::vector<ServerEntry> entries;
    for (Kind k : mix) {
        servers.push_back(std::make_unique<Server>(k));
        entries.push_back(group({servers.back()->port}));
    }
    std::vector<const ServerEntry*> pointers;
    for (const ServerEntry& e : entries)
        pointers.push_back(&e);

    std::vector<VersionProbe> answers = probe_versions(pointers, accepts, kShort);
    ASSERT_EQ(answers.size(), mix.size());
    size_t expected = std::find(mix.begin(), mix.end(), Kind::New) - mix.begin();
    size_t chosen = mix.size();
    for (size_t i = 0; i < answers.size() && answers[i].finished && chosen == mix.size(); ++i)
        if (accepts(answers[i]))
            chosen = i;
    EXPECT_EQ(chosen, expected);
    // Everything up to the choice is known and says what the server is.
    for (size_t i = 0; i < std::min(expected + 1, mix.size()); ++i)
        expect_answer(mix[i], answers[i]);
}

INSTANTIATE_TEST_SUITE_P(EveryMixOfThree, ProbeMix, ::testing::ValuesIn(all_mixes_of_three()),
                         mix_name);

// Without a rule to stop at, every server is probed to its end, also after an acceptable one.
TEST(ProbeVersions, WithoutARuleEveryServerIsAnswered) {
    const Mix mix{Kind::New, Kind::Mute, Kind::Old, Kind::Closing, Kind::OtherReply, Kind::Huge};
    std::vector<std::unique_ptr<Server>> servers;
    std::vector<ServerEntry> entries;
    for (Kind k : mix) {
        servers.push_back(std::make_unique<Server>(k));
        entries.push_back(group({servers.back()->port}));
    }
    std::vector<const ServerEntry*> pointers;
    for (const ServerEntry& e : entries)
        pointers.push_back(&e);
    pointers.push_back(nullptr);
    std::vector<VersionProbe> answers = probe_versions(pointers, {}, kShort);
    ASSERT_EQ(answers.size(), mix.size() + 1);
    for (size_t i = 0; i < mix.size(); ++i)
        expect_answer(mix[i], answers[i]);
    EXPECT_TRUE(answers.back().finished);
    EXPECT_FALSE(answers.back().opened);
}

// A redundant group is opened like open_server does: all members side by side, the first to
// connect wins, and a member that never completes does not hold up the others.
TEST(ProbeVersions, GroupsTryTheirMembersSideBySide) {
    struct Case {
        Mix members;
        Kind answer;
    };
    const Case cases[] = {
        {{Kind::Refusing, Kind::New}, Kind::New},
        {{Kind::Unreachable, Kind::Old}, Kind::Old},
        {{Kind::Unreachable, Kind::Refusing, Kind::New}, Kind::New},
        {{Kind::Refusing, Kind::Refusing}, Kind::Refusing},
        {{Kind::Unreachable, Kind::Unreachable}, Kind::Unreachable},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<Server>> servers;
        std::vector<int> ports;
        for (Kind k : c.members) {
            servers.push_back(std::make_unique<Server>(k));
            ports.push_back(servers.back()->port);
        }
        ServerEntry e = group(ports);
        std::vector<VersionProbe> answers = probe_versions({&e}, {}, kShort);
        expect_answer(c.answer, answers.at(0));
    }
}

// The probe of one server gives what open_server and query_server_version give for it.
TEST(ProbeVersions, OneServerAnswersAsTheRequestAloneDoes) {
    for (Kind k :
         {Kind::New, Kind::Old, Kind::Refusing, Kind::Closing, Kind::OtherReply, Kind::Huge}) {
        SCOPED_TRACE(kind_name(k));
        Server alone(k);
        ServerEntry e = group({alone.port});
        int chosen = -1;
        net_take_error();
        Connection* c = open_server(&e, -1, 5.0, 5.0, &chosen);
        int open_error = net_take_error();
        char text[256] = "";
        float version =
            c ? query_server_version(c, text, sizeof text) : static_cast<float>(kVersionNoNetwork);

        Server probed(k);
        ServerEntry pe = group({probed.port});
        VersionProbe v = probe_versions({&pe}).at(0);
        EXPECT_EQ(v.opened, c != nullptr);
        EXPECT_EQ(v.version, version);
        EXPECT_EQ(v.version_text, text);
        if (!c) {
            EXPECT_EQ(v.open_error, open_error);
        }
    }
}
