// The four shared 16 x 16 arrow bitmaps of arrow buttons, made on first use.
#pragma once

#include <wx/bitmap.h>

#include <cstdint>

enum class qzArrow { Up, Down, Left, Right };

// The arrow a button's position flags choose with their bits 0x1e: 0x4 down, 0x8 left,
// 0x10 right, anything else (0x2 or none) up.
qzArrow qzArrowOf(std::int32_t flags);

// Black on a transparent ground; the same bitmap every time for one direction.
const wxBitmap& qzArrowBitmap(qzArrow arrow);

// Deletes those made so far; OnExit does it while wx is still there.
void qzReleaseArrowBitmaps();
