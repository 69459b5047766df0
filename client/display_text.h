// Server texts as they are shown. Servers written for Windows send their texts in the Windows
// code page, others in UTF-8; each line is taken as UTF-8 when it is valid UTF-8, else as
// Windows-1252.
#pragma once

#include "platform/text.h"

#include <string>
#include <string_view>

// The text in UTF-8, decoded line by line.
std::string display_text(std::string_view bytes);
