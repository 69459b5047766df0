// The byte layout shared by the reader and the packing tool: member data from byte 0, then the
// table, its u32 length and the magic, all integers little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::array<unsigned char, 4> archive_magic = {0x47, 0x5D, 0x27, 0x5F};
inline constexpr std::size_t archive_trailer_size = 8; // table length + magic
inline constexpr std::size_t archive_max_name = 1023;  // characters, without the zero byte

inline bool archive_type_has_size(int type) {
    return type == 0 || type == 2;
}

inline uint32_t archive_get_u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void archive_put_u32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The SHA-256 digests that the packing tool adds as the table's last member: a data member
// (type 0, which no reader lists or extracts) under this name, whose data ends where the table
// begins. It holds one 32-byte digest for the data of each data and file member before it, in
// table order, then one of the table's bytes before its own record.
inline constexpr char archive_digest_name[] = ".payload.sha256";
inline constexpr uint32_t archive_digest_mode = 0644;
inline constexpr std::size_t archive_digest_size = 32;

// The size of a member's table record.
inline std::size_t archive_record_size(int type, std::size_t name_length) {
    return 1 + name_length + 1 + 4 + (archive_type_has_size(type) ? 4 : 0);
}
