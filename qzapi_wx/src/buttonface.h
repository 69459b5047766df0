// The face of a toolkit button, drawn by a one-shot painter shortly after each paint.
#pragma once

#include <wx/bitmap.h>
#include <wx/timer.h>

class qzwxToggleButton;

// Draws its button's face once, 1 ms after the paint that started it, and then goes.
class qzDelayedPainter : public wxTimer {
  public:
    explicit qzDelayedPainter(qzwxToggleButton* button) : button_(button) {}
    void Notify() override;

  private:
    qzwxToggleButton* button_;
};

// The face of button (its client size less 6 pixels each way): the background colour, then
// the bitmap (the second one while disabled) or each line of the label centred, the block of
// lines centred too, in the foreground colour or the stock grey while disabled. A null bitmap
// when the button is too small to have a face.
wxBitmap qzRenderButtonFace(const qzwxToggleButton& button);
