/*
 * Hands a new window's rectangle to whatever lays out its parent: a form sizer if there is one,
 * else a scrolled window. A window without a parent is left as it is.
 */
#include "qzapi_wx/src/position.h"

#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/sizer.h"

#include <wx/scrolwin.h>

int qzPlacementMode(std::int32_t flags) {
    const bool pixel = (flags & QZ_PIXEL) != 0, constraint = (flags & QZ_CONSTRAINT) != 0;
    if (pixel && constraint)
        qzRuntimeError("Widget has both QZ_PIXEL and QZ_CONSTRAINT set!");
    return pixel ? 2 : constraint ? 1 : 0;
}

void qzApplyPosition(wxWindow* window, const qzPosition& p) {
    wxWindow* parent = window->GetParent();
    if (parent == nullptr)
        return;
    if (auto* sizer = dynamic_cast<qzwxSizer*>(parent->GetSizer())) {
        sizer->AddPlaced({window, p.x, p.y, p.width, p.height, qzPlacementMode(p.flags)});
        return;
    }
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent)) {
        if ((p.flags & QZ_CONSTRAINT) == 0)
            qzRuntimeError("Widget in scrolledwindow must use QZ_CONSTRAINT!");
        window->SetSize(p.x, p.y, p.width, p.height);
        scrolled->SetVirtualSize(p.width, p.height);
        // Scroll units are 5 pixels, so a virtual height of 500 scrolls in 100 steps.
        scrolled->SetScrollRate(5, 5);
    }
}
