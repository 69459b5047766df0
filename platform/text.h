// Small text helpers the layers above share.
#pragma once

#include <string>
#include <string_view>

// s without the blanks (spaces, tabs, carriage returns, line feeds) at its two ends.
std::string trimmed(std::string_view s);

// Whether text is well-formed UTF-8: no overlong forms, surrogates or code points beyond
// U+10FFFF.
bool valid_utf8(std::string_view text);

// Whether text holds a control character (below U+0020, or DEL).
bool has_control_character(std::string_view text);
