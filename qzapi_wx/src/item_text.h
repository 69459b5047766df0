// The text of a list or menu item as its widget shows it. Items often come from license servers,
// and servers written for Windows send the Windows code page: each line is read as UTF-8 when it
// is valid UTF-8, else as Windows-1252, so no item shows blank.
#pragma once

#include <cstddef>
#include <wx/string.h>

wxString qzItemText(const char* bytes);
