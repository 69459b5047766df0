#include "qzapi_wx/src/frame.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/sizer.h"

qzwxFrame::qzwxFrame(wxWindow* parent, const std::string& title, int width, int height)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(width, height),
              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, "frame"),
      qzWindowWidget(title) {}

void qzwxFrame::SetXResVal(int resource, qzWord value) {
    if (resource == QZR_TITLE)
        SetTitle(value != 0 ? wxString::FromUTF8(reinterpret_cast<const char*>(value)) : "");
    else
        qzWindowWidget::SetXResVal(resource, value);
}

qzHandle qzCreateFrame(qzHandle parent, const char* title, int width, int height) {
    if (!qzToolkitActive())
        return nullptr;
    auto* frame = new qzwxFrame(parent != nullptr ? parent->window : nullptr,
                                title != nullptr ? title : "", width, height);
    qzBindWidget(frame, frame);
    frame->SetSizer(new qzwxSizer(100));
    return frame;
}
