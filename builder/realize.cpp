/*
 * Starts realization once the form is the only container still open, and builds the pixel position
 * records that widgets are placed with.
 */
#include "builder/realize.h"

#include "builder/build_state.h"
#include "builder/realize_records.h"

#include <cstdio>

namespace {

void reportIncomplete(const SimpleWidget* open) {
    std::fputs("EndSimpleWidgets() - mismatch - incomplete ", stdout);
    const char* name = open->name.c_str();
    switch (open->kind) {
    case SimpleKindBox:
        std::printf("box \"%s\"\n", name);
        break;
    case SimpleKindTable:
        std::printf("table \"%s\"\n", name);
        break;
    case SimpleKindNotebook:
        std::printf("notebook \"%s\"\n", name);
        break;
    case SimpleKindTab:
        std::printf("notebook tab \"%s\"\n", name);
        break;
    default:
        std::printf("or corrupted parent list (type=%d)\n", open->kind);
        break;
    }
}

} // namespace

void EndSimpleWidgets() {
    const SimpleBuildState& s = SimpleState();
    if (s.parentDepth == 0)
        return; // no form begun
    // Depth 1 is the form alone; anything deeper is a container not yet ended, and the top of the
    // stack is the one to name.
    if (s.parentDepth > 1) {
        reportIncomplete(SimpleTopContainer());
        return;
    }
    RealizeSimpleForm();
}

qzPosition SimplePixelPosition(int x, int y, int width, int height, std::int32_t flags) {
    qzPosition p;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    // QZ_PIXEL is added here, so callers pass just the extra flags, such as a frame style or
    // QZ_HORIZONTAL.
    p.flags = QZ_PIXEL | flags;
    p.fractionBase = 100;
    return p;
}
