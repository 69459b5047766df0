/*
 * Turns wx page-change events into the widget's main callback, and builds notebooks whose pages
 * are form panels. A change reaches ProcessEvent first as a changing event, which notes the old
 * selection and can be vetoed, then as a changed event. qzGetLeavingPage reads the noted index
 * afterwards. Handles go through notebookOf, so one that fails qzGuard or is no notebook yields
 * null, 0 or -1, or does nothing.
 */
#include "qzapi_wx/src/notebook.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/sizer.h"

namespace {

long tabStyle(std::int32_t flags) {
    long style = wxNB_TOP;
    // The low three bits choose the side and 0x8 is separate: flags 0xA give 0xA & 7 = 2, so
    // bottom tabs, plus multi-line.
    switch (flags & 7) {
    case 2:
        style = wxNB_BOTTOM;
        break;
    case 3:
        style = wxNB_RIGHT;
        break;
    case 4:
        style = wxNB_LEFT;
        break;
    default:
        break;
    }
    if (flags & 0x8)
        style |= wxNB_MULTILINE;
#ifdef __WXMSW__
    // Themed common controls draw tabs on top only.
    if (wxApp::GetComCtl32Version() >= 600)
        style = wxNB_TOP;
#endif
    return style;
}

qzwxNotebook* notebookOf(qzHandle h) {
    return qzGuard(h) ? dynamic_cast<qzwxNotebook*>(h) : nullptr;
}

} // namespace

qzwxNotebook::qzwxNotebook(wxWindow* parent, const std::string& name, long style)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, "notebook"),
      qzCBWidget(name) {}

bool qzwxNotebook::ProcessEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    const bool changing = type == wxEVT_NOTEBOOK_PAGE_CHANGING;
    // The lambda names the base class version, so the router's call does not come back into this
    // override.
    if (!changing && type != wxEVT_NOTEBOOK_PAGE_CHANGED)
        return qzRouteEvent(*this, event,
                            [this](wxEvent& e) { return wxNotebook::ProcessEvent(e); });
    auto& book = static_cast<wxBookCtrlEvent&>(event);
    qzCallbackRecord record;
    record.word[0] = changing ? qzReasonPageChanging : qzReasonPageChanged;
    const int page = changing ? book.GetOldSelection() : book.GetSelection();
    if (changing)
        leavingPage = page;
    // The old selection is -1 when no page was selected before; GetPage must not be called with
    // that.
    if (page >= 0 && page < static_cast<int>(GetPageCount())) {
        record.word[1] = reinterpret_cast<qzWord>(qzFindWidgetById(GetPage(page)->GetId(), true));
        // Changes of notebooks inside the pages pass through here as well.
        if (event.GetEventObject() == this)
            qzCallWidgetCallback(this, callback, &record);
    }
    if (changing && record.word[2] != 0)
        book.Veto();
    // The event counts as handled whatever the base class returns, because wx heeds a veto only on
    // a changing event that was processed.
    wxNotebook::ProcessEvent(event);
    return true;
}

qzHandle qzCreateNotebook(qzHandle parent, const char* name, const qzPosition* position,
                          const qzCallbackPair* callback) {
    if (!qzGuard(parent) || position == nullptr)
        return nullptr;
    auto* book =
        new qzwxNotebook(parent->window, name != nullptr ? name : "", tabStyle(position->flags));
    qzBindWidget(book, book);
    qzApplyPosition(book, *position);
    if (callback != nullptr)
        book->SetXResVal(QZR_CALLBACK, reinterpret_cast<qzWord>(callback));
    return book;
}

qzHandle qzAddNotebookPage(qzHandle notebook, const char* title, const qzPosition* position) {
    qzwxNotebook* book = notebookOf(notebook);
    if (book == nullptr || position == nullptr)
        return nullptr;
    const std::string text = title != nullptr ? title : "";
    auto* page = new qzwxPanel(book, text, 0);
    qzBindWidget(page, page);
    // qzApplyPosition looks for this sizer type in a parent, so widgets created on the page are
    // laid out by it. Only the fraction base is used from position.
    page->SetSizer(new qzwxSizer(position->fractionBase));
    page->SetAutoLayout(true);
    book->AddPage(page, wxString::FromUTF8(text), false);
    return page;
}

void qzSetNotebookPage(qzHandle notebook, int index) {
    qzwxNotebook* book = notebookOf(notebook);
    if (book == nullptr)
        return;
    QZ_ASSERT(index >= 0);
    if (index < static_cast<int>(book->GetPageCount()))
        book->SetSelection(index);
}

int qzGetNotebookPageCount(qzHandle notebook) {
    qzwxNotebook* book = notebookOf(notebook);
    return book != nullptr ? static_cast<int>(book->GetPageCount()) : 0;
}

int qzGetLeavingPage(qzHandle notebook) {
    qzwxNotebook* book = notebookOf(notebook);
    return book != nullptr ? book->leavingPage : -1;
}
