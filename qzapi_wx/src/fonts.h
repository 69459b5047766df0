// The process-wide font table: fonts defined from one-line descriptions under small ids.
#pragma once

#include "qzapi_wx/src/types.h"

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

// The platform's native description of font id (a new string released with qzFree), or null
// when id has no font.
char* qzGetFontDescription(int id);

// Defines font id from a native description as qzGetFontDescription gives it; null means the
// system's GUI font. Ids are checked as by qzDefineFont; a description the platform refuses
// is fatal too.
void qzDefineFontFromDescription(int id, const char* description);

// A font dialog over the top window; on OK the chosen font becomes the application's default
// font, which widgets created later get.
void qzChooseDefaultFont();

// A font dialog over widget's top-level window, starting from font baseId when baseId >= 0.
// On OK the chosen font is stored under newId, replacing the old one when newId is baseId (any
// other occupied or negative newId is fatal, before the dialog shows). 1 on OK, else 0.
int qzChooseFont(qzHandle widget, int newId, int baseId);

// Empties the table when the toolkit is torn down (OnExit).
void qzReleaseFonts();
