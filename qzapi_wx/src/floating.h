// Floating forms: a borderless frame over an anchor widget, covering a fraction of it and
// following the owner frame when it is moved, resized or maximized.
#pragma once

#include "qzapi_wx/src/frame.h"

class qzFloatingFrame : public qzwxFrame {
  public:
    qzFloatingFrame(qzwxFrame* owner, qzHandle anchor, const qzPosition& rect);
    ~qzFloatingFrame() override;

    qzHandle anchorWidget = nullptr;
    qzwxFrame* ownerFrame = nullptr;    // cleared when the owner goes first
    int fractionRect[4] = {0, 0, 0, 0}; // left, top, right, bottom
    int spareWidth = 0;                 // stored by flag 0x10, read by nothing
    bool showOnManage = true, firstManage = true;
};

// Sets the frame, when shown, over its part of the anchor widget.
void qzPlaceFloatingFrame(qzFloatingFrame* frame);

// The nearest frame among window and its ancestors, or null.
qzwxFrame* qzNearestFrame(wxWindow* window);
