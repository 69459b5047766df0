#include "platform/text.h"

namespace {

// The length of the sequence that starts with `lead`, 0 for a byte that cannot start one, and
// the range its second byte must lie in (which rules out overlong forms, surrogates and code
// points beyond U+10FFFF).
int sequence(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
        return 4;
    }
    return 0;
}

} // namespace

std::string trimmed(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return {};
    return std::string(s.substr(b, s.find_last_not_of(blanks) - b + 1));
}

bool valid_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        unsigned char low, high;
        int n = sequence(lead, low, high);
        if (n == 0 || i + static_cast<size_t>(n) > text.size())
            return false;
        for (int k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
                return false;
        }
        i += static_cast<size_t>(n);
    }
    return true;
}

bool has_control_character(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}
