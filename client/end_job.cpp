/*
 * Asks a license server to end one user's job, with a request signed by a key from the settings.
 * The fields are written into a fixed-size buffer, the digest is computed over them and placed
 * behind them, and one reply byte decides the result. Without a key nothing is sent.
 */
#include "client/job_end_key.h"
#include "client/protocol.h"
#include "client/request_util.h"
#include "client/requests.h"
#include "client/wire.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// This machine's official name in lower case, "unknown" when it cannot be resolved.
std::string machine_name() {
    // One byte more than gethostname may fill, so the name stays terminated even when it is cut.
    char name[65] = {};
    if (!net_init() || gethostname(name, 64) != 0)
        return "unknown";
    auto official = resolve_official_name(name);
    return official ? lower(official->substr(0, 63)) : "unknown";
}

std::string job_user(const char* user) {
    if (user)
        return lower(std::string(user).substr(0, 8));
    // local_user_name adds no terminator to a name of 8 characters or more; the ninth zero byte
    // ends it.
    char name[9] = {};
    local_user_name(name, 8);
    return lower(name);
}

} // namespace

EndJobResult end_job(Connection* conn, const char* user, uint32_t pid, const char* host) {
    std::optional<JobEndKey> key = job_end_key_from_settings();
    if (!key) {
        conn_close(conn);
        return kEndJobNoKey;
    }
    using namespace end_job_wire;
    unsigned char req[kSize] = {};
    put_u16le(kReqEndJob, req);
    put_fixed_text(req + kMachine, kMachineWidth, machine_name());
    put_fixed_text(req + kUser, kUserWidth, job_user(user));
    put_u32le(pid, req + kPid);
    put_fixed_text(req + kHost, kHostWidth, host ? host : "");
    Md5Digest d;
    // The digest covers each byte before kDigest, so all the fields must be in place by now.
    bool signed_ok = job_end_digest(*key, std::span<const unsigned char>(req, kDigest), d);
    // Clears the key before the result is checked, so the failure path leaves no copy in this
    // variable either.
    key->fill(0);
    if (!signed_ok) {
        conn_close(conn);
        return kEndJobSendFailed;
    }
    std::memcpy(req + kDigest, d.data(), d.size());
    if (!send_request(conn, req, sizeof req))
        return kEndJobSendFailed;
    unsigned char reply[256];
    long n = conn_recv(conn, reply, sizeof reply);
    conn_close(conn);
    if (n < 0)
        return kEndJobNoReply;
    // The answer code is the third byte, so a shorter reply holds none.
    if (n < 3)
        return kEndJobOtherAnswer;
    switch (reply[2]) {
    case 0:
        return kEndJobDone;
    case '=':
        return kEndJobNotFound;
    case 'B':
        return kEndJobDenied;
    default:
        return kEndJobOtherAnswer;
    }
}
