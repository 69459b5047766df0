// The process-wide font table: fonts defined from one-line descriptions under small ids.
#pragma once

#include <wx/font.h>

// Ids 0 to 15 are fixed ids of the toolkit and the program; qzNewFontId hands out the rest.
constexpr int qzFirstFreeFontId = 16;

// Parses a description such as "family=SWISS,pointsize=8,weight=LIGHT"; null means the
// system's GUI font. A negative or occupied id and every syntax error are fatal.
void qzDefineFont(int id, const char* description);

// The smallest id >= 16 without a font.
int qzNewFontId();

// The font of id, or null when none is defined.
const wxFont* qzFindFont(int id);

// Empties the table when the toolkit is torn down (OnExit).
void qzReleaseFonts();
