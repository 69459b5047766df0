// Small text helpers the layers above share.
#pragma once

#include <string>
#include <string_view>

// s without the blanks (spaces, tabs, carriage returns, line feeds) at its two ends.
std::string trimmed(std::string_view s);
