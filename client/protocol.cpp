/*
 * Cuts length-prefixed items and fixed-width text out of received bytes without copying, so the
 * views live only as long as those bytes.
 */
#include "client/protocol.h"

#include "client/wire.h"

#include <cstring>

void for_each_item(const unsigned char* bytes, size_t length,
                   const std::function<void(std::string_view)>& item) {
    size_t pos = 0;
    while (pos + 2 <= length) {
        size_t n = get_u16le(bytes + pos);
        pos += 2;
        // Compared with the bytes left, so a length of 9 with 5 left ends the walk.
        if (n == 0 || n > length - pos)
            return;
        item(fixed_text(bytes + pos, n));
        pos += n;
    }
}

std::string_view fixed_text(const unsigned char* field, size_t width) {
    const void* zero = std::memchr(field, 0, width);
    size_t n = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - field) : width;
    return {reinterpret_cast<const char*>(field), n};
}
