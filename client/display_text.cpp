#include "client/display_text.h"

namespace {

// 0x80 to 0x9F of Windows-1252; the five bytes it leaves undefined stand for the C1 controls
// of the same value, as Windows itself decodes them. The other bytes are Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_line(std::string& out, std::string_view line) {
    if (valid_utf8(line)) {
        out += line;
        return;
    }
    for (char ch : line) {
        auto b = static_cast<unsigned char>(ch);
        put_utf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
    }
}

} // namespace

std::string display_text(std::string_view bytes) {
    if (valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (size_t pos = 0;;) {
        size_t end = bytes.find('\n', pos);
        append_line(out, bytes.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos)
            return out;
        out += '\n';
        pos = end + 1;
    }
}
