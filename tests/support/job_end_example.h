// One job-end request worked out by hand from the protocol's tables: its 106 bytes before the
// digest and the digest under a fixed key, written down rather than computed by our code.
#pragma once

#include <array>
#include <string>

namespace job_end_example {

using namespace std::string_literals;

// The key as a deployment would set it, and its 16 bytes.
inline constexpr const char* kKeyHex = "00112233445566778899aabbccddeeff";
inline constexpr std::array<unsigned char, 16> kKey = {
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// A text in a zero-filled field of `width` bytes.
inline std::string field(const std::string& text, size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    return f;
}

// Code 110, the machine name (64), the user (9), 7 reserved, the pid (u32), the job's host
// (17) and 3 reserved.
inline std::string body(const std::string& machine, const std::string& user,
                        const std::string& pid_le, const std::string& host) {
    return "\x6e\x00"s + field(machine, 64) + field(user, 9) + std::string(7, '\0') + pid_le +
           field(host, 17) + std::string(3, '\0');
}

// From machine "thor", by alice, for job 4312 (d8 10 00 00) on ws-alice.
inline const std::string kBody = body("thor", "alice", "\xd8\x10\x00\x00"s, "ws-alice");

// MD5 of the first 15 key bytes, kBody, and the 15 sums of neighbouring key bytes
// (11 33 55 77 99 bb dd ff 21 43 65 87 a9 cb ed).
inline constexpr std::array<unsigned char, 16> kDigest = {
    0x80, 0x96, 0x01, 0x8f, 0xe4, 0x69, 0x95, 0x3a, 0xe0, 0x59, 0x59, 0x9f, 0x67, 0xef, 0x37, 0x7c};

} // namespace job_end_example
