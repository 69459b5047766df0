// Messages as a peer puts them on the wire, written out here byte by byte rather than by the
// client's own encoder: the length as four little-endian bytes, then the payload.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

inline std::vector<unsigned char> hand_framed(const std::vector<unsigned char>& payload) {
    const size_t n = payload.size();
    std::vector<unsigned char> b(4 + n);
    for (size_t i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(n >> (8 * i) & 0xff);
    std::copy(payload.begin(), payload.end(), b.begin() + 4);
    return b;
}

inline std::vector<unsigned char> hand_framed(const std::string& payload) {
    return hand_framed(std::vector<unsigned char>(payload.begin(), payload.end()));
}
