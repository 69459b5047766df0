/*
 * Copies and converts strings between std::string, C buffers and wxString.
 */
#include "qzapi_wx/src/strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

char* qzCopyString(const std::string& s) {
    char* copy = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

void qzCopyToLabelBuffer(const std::string& s, char* buffer) {
    // s[n] is the first byte left out. If a two-byte character starts at 254, s[255] is its
    // continuation byte and n drops to 254.
    size_t n = std::min(s.size(), qzLabelBufferSize - 1);
    // Never end inside a UTF-8 sequence: back up over continuation bytes.
    if (n < s.size())
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
}

wxString qzFromUtf8(const char* s) {
    return wxString::FromUTF8(s != nullptr ? s : "");
}
