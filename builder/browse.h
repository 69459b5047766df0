// The start directory a file browse takes from its input's text.
#pragma once

#include <optional>
#include <string>

// The text itself when it names a directory; else the text cut after its last separator
// (a trailing one does not count) when that names a directory; else none.
std::optional<std::string> SimpleBrowseStartOfText(const std::string& text);
