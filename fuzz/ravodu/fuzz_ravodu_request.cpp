// The stand-in server's answer to one request from any peer, over the demo license data. A
// request gets no answer or well-framed replies, and never harms the data it is served from.
// The harness signs the digests of product and end-job requests itself, so the lookups, the
// permission checks and the job lists behind them are reached, not only the digest check.
#include "client/job_end_key.h"
#include "client/md5.h"
#include "client/protocol.h"
#include "client/wire.h"
#include "fuzz/common/fuzz_input.h"
#include "ravodu/replies.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

ServerData demo_data() {
    std::string error;
    auto data = read_license_data(VORA_DEMO_SERVER_DATA, &error);
    fuzz_require(data.has_value(), "the demo license data reads");
    return *data;
}

void check_framing(const std::vector<unsigned char>& bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        fuzz_require(bytes.size() - pos >= 4, "a whole length prefix");
        uint32_t length = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 |
                          uint32_t(bytes[pos + 2]) << 16 | uint32_t(bytes[pos + 3]) << 24;
        pos += 4;
        fuzz_require(length <= bytes.size() - pos, "the payload its prefix announces");
        pos += length;
    }
}

// Replaces the trailing digest of a product or end-job request by the one the server expects.
void sign(std::vector<unsigned char>& req, const JobEndKey& key) {
    if (req.size() < 2 + kDigestSize)
        return;
    uint16_t code = get_u16le(req.data());
    size_t body = req.size() - kDigestSize;
    Md5Digest d;
    bool made = false;
    if (code == kReqProductInfo)
        made = md5_of({std::span<const unsigned char>(req.data(), body)}, d);
    else if (code == kReqEndJob && req.size() == end_job_wire::kSize)
        made = job_end_digest(key, std::span<const unsigned char>(req.data(), body), d);
    if (made)
        std::memcpy(req.data() + body, d.data(), d.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ServerData demo = demo_data();
    static const std::optional<JobEndKey> key =
        parse_job_end_key("00112233445566778899aabbccddeeff");
    if (size > kMaxRequestLength)
        return 0; // refused by the server before it reaches the answer
    std::vector<unsigned char> request(data, data + size);
    sign(request, *key);
    ServerData served = demo; // an end-job request may change the job lists
    auto answer = answer_request(served, key, request.data(), request.size());
    if (answer)
        check_framing(whole_reply(*answer));
    return 0;
}
