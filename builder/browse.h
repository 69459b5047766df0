// Browse bindings: a button that opens a chooser and writes the chosen path into an input.
#pragma once

#include "builder/simple_widget.h"

#include <optional>
#include <string>

// Binds `button` to a chooser that writes the chosen path into `input`.
void SimpleBrowseDirectory(SimpleWidget* input, SimpleWidget* button, const char* title,
                           const char* startDir);
void SimpleBrowseFile(SimpleWidget* input, SimpleWidget* button, const char* title,
                      const char* startDir, const char* filter, int flags);

// The start directory a file browse takes from its input's text: the text itself when it names
// a directory; else the text cut after its last separator (a trailing one does not count) when
// that names a directory; else none.
std::optional<std::string> SimpleBrowseStartOfText(const std::string& text);
