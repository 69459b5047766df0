// Messages as a peer puts them on the wire, written out here byte by byte rather than by the
// client's own encoder: the length as four little-endian bytes, then the payload.
#pragma once

#include <string>
#include <vector>

inline std::vector<unsigned char> hand_framed(const std::vector<unsigned char>& payload) {
    const size_t n = payload.size();
    std::vector<unsigned char> b = {
        static_cast<unsigned char>(n & 0xff), static_cast<unsigned char>(n >> 8 & 0xff),
        static_cast<unsigned char>(n >> 16 & 0xff), static_cast<unsigned char>(n >> 24 & 0xff)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline std::vector<unsigned char> hand_framed(const std::string& payload) {
    return hand_framed(std::vector<unsigned char>(payload.begin(), payload.end()));
}
