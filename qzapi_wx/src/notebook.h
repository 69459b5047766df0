// Notebooks (kind "notebook"): one page at a time under a row of tabs, each page a form.
// The main callback (resource 0) gets (6668, page being left, 0) before a change, where
// setting word 2 to non-zero refuses it, and (6669, page now shown) after it.
#pragma once

#include "qzapi_wx/src/widget.h"

#include <wx/notebook.h>

constexpr qzWord qzReasonPageChanging = 6668, qzReasonPageChanged = 6669;

class qzwxNotebook : public wxNotebook, public qzCBWidget {
  public:
    qzwxNotebook(wxWindow* parent, const std::string& name, long style);
    ~qzwxNotebook() override { qzReleaseWidget(this); }
    bool ProcessEvent(wxEvent& event) override;

    int leavingPage = -1; // the page left at the last change
};

// Tab side from position->flags & 7: 1 top, 2 bottom, 3 right, 4 left, else top; 0x8 adds
// multi-line tabs. callback may be null.
qzHandle qzCreateNotebook(qzHandle parent, const char* name, const qzPosition* position,
                          const qzCallbackPair* callback);
// Appends a page titled title, laid out like a form of position->fractionBase; not selected.
qzHandle qzAddNotebookPage(qzHandle notebook, const char* title, const qzPosition* position);
// Selects page index (from 0), with the change callbacks a tab click gives; a negative index
// is a fatal assertion, one past the pages does nothing.
void qzSetNotebookPage(qzHandle notebook, int index);
int qzGetNotebookPageCount(qzHandle notebook);
int qzGetLeavingPage(qzHandle notebook);
