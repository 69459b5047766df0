// Little-endian integers of the wire, whatever the host's byte order. Inline: they run for
// every field of every record of a reply stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

inline void put_u16le(uint16_t value, unsigned char* bytes) {
    bytes[0] = static_cast<unsigned char>(value & 0xff);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

inline void put_u32le(uint32_t value, unsigned char* bytes) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
}

// Text in a fixed field of width bytes that the caller zeroed: cut to leave its NUL.
inline void put_fixed_text(unsigned char* field, size_t width, std::string_view s) {
    std::memcpy(field, s.data(), std::min(s.size(), width - 1));
}

inline uint16_t get_u16le(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline uint32_t get_u32le(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
