// Dialog windows built from forms (kind "dialog"): modal ones run their own loop in qzManage.
#pragma once

#include "qzapi_wx/src/widget.h"

#include <wx/dialog.h>

// The result that ends a modal dialog's loop and makes its qzManage destroy it.
constexpr int qzDestroyDialogResult = 1400;

class qzwxDialog : public wxDialog, public qzWindowWidget {
  public:
    qzwxDialog(wxWindow* parent, const std::string& title, const wxSize& size, bool isModal);
    ~qzwxDialog() override { qzReleaseWidget(this); }
    bool ProcessEvent(wxEvent& event) override;

    bool modal; // qzManage runs it modally
};

// A hidden dialog of width x height over parent (may be null), titled title, with a form sizer
// of fraction base 100. A modal one is run by qzManage, which returns its result.
qzHandle qzCreateDialog(qzHandle parent, const char* title, int width, int height, bool modal);
