// Strings crossing the toolkit's C interface: copies the caller releases, label buffers, and
// texts that may be null.
#pragma once

#include <cstddef>
#include <string>
#include <wx/string.h>

// A new malloc'ed copy of s, released with qzFree.
char* qzCopyString(const std::string& s);

// Check boxes and radio buttons copy their label (QZR_NAME) into a buffer the caller passes as
// the out word; it must hold this many bytes.
constexpr size_t qzLabelBufferSize = 256;

// Copies s into buffer, cut at a character boundary to fit qzLabelBufferSize with its NUL.
void qzCopyToLabelBuffer(const std::string& s, char* buffer);

// The UTF-8 text s, empty for null.
wxString qzFromUtf8(const char* s);
