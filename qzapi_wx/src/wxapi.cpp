/*
 * Implements the calls by which the program shows, hides, changes and destroys widgets through
 * their handles. Showing and hiding depend on where a window sits: in an ordinary wx sizer, as a
 * dialog, as a floating frame or elsewhere. A modal dialog runs its loop inside qzManage;
 * qzUnmanage and qzDestroyWidget, called while it runs, only end the loop, and the waiting
 * qzManage then hides or destroys the dialog.
 */
#include "qzapi_wx/src/wxapi.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/dialogwindow.h"
#include "qzapi_wx/src/floating.h"
#include "qzapi_wx/src/input_seat.h"
#include "qzapi_wx/src/sizer.h"
#include "qzapi_wx/src/widget.h"

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <cstdlib>

namespace {

// A window in no sizer at all does not count as foreign, nor does one in a form's qzwxSizer.
bool inForeignSizer(wxWindow* window) {
    wxSizer* sizer = window->GetContainingSizer();
    return sizer != nullptr && dynamic_cast<qzwxSizer*>(sizer) == nullptr;
}

// A floating form stays hidden when its frame is first managed and is shown every time after.
void meetFloatingFrame(qzFloatingFrame* frame) {
    if (!frame->HasFlag(wxFRAME_FLOAT_ON_PARENT))
        return;
    // With showOnManage false, the first pass gives false and the frame stays hidden; firstManage
    // is then cleared, so the second pass gives true.
    const bool show = !frame->firstManage || frame->showOnManage;
    frame->firstManage = false;
    if (show && !frame->IsShown()) {
        frame->Show();
        qzPlaceFloatingFrame(frame);
    }
}

// Each window after its children.
void layoutDepthFirst(wxWindow* window) {
    for (wxWindow* child : window->GetChildren())
        layoutDepthFirst(child);
    window->Layout();
    if (auto* floating = dynamic_cast<qzFloatingFrame*>(window))
        meetFloatingFrame(floating);
}

// Up from the parent while the windows sit in sizers of compound widgets, then lay out there.
void layoutUpward(wxWindow* window) {
    wxWindow* current = window->GetParent();
    if (current == nullptr)
        return;
    current->Layout();
    // The climb stops at a frame, at a window without a parent, or at one outside a foreign sizer.
    // That window is laid out last, so a change of size reaches all the nested sizers.
    while (current->GetContainingSizer() != nullptr && inForeignSizer(current) &&
           dynamic_cast<wxFrame*>(current) == nullptr && current->GetParent() != nullptr)
        current = current->GetParent();
    current->Layout();
}

// Pages lay out again with their current size.
void resizeNotebookPages(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                wxWindow* page = book->GetPage(i);
                // Setting an unchanged size may send no event, so one is made by hand to have the
                // page arrange its contents again.
                wxSizeEvent event(page->GetSize(), page->GetId());
                event.SetEventObject(page);
                page->GetEventHandler()->ProcessEvent(event);
            }
        }
        resizeNotebookPages(child);
    }
}

// A modal dialog's result; the destroy marker makes it go. Every port hides it once its loop
// has ended (not all do so themselves).
int runModal(qzwxDialog* dialog) {
    // When no modal loop can run, the result is 0 and the dialog ends up hidden.
    const int result = qzCanRunModal() ? dialog->ShowModal() : 0;
    if (result == qzDestroyDialogResult)
        dialog->Destroy();
    else
        dialog->Hide();
    return result;
}

} // namespace

int qzManage(qzHandle w) {
    if (!qzGuard(w))
        return 0;
    wxWindow* window = w->window;
    if (inForeignSizer(window)) {
        window->GetContainingSizer()->Show(window, true);
        layoutUpward(window);
        resizeNotebookPages(window);
    } else if (auto* dialog = dynamic_cast<wxDialog*>(window)) {
        layoutDepthFirst(dialog);
        auto* own = dynamic_cast<qzwxDialog*>(dialog);
        // A dialog already in its loop is only shown again, since a second ShowModal on it must
        // not be nested in the first.
        if (own != nullptr && own->modal && !own->IsModal())
            return runModal(own);
        dialog->Show();
    } else if (auto* floating = dynamic_cast<qzFloatingFrame*>(window)) {
        // Shown before the layout pass, so meetFloatingFrame finds it visible and merely clears
        // firstManage. The stay-hidden rule therefore matters for floating frames met below
        // another window.
        floating->Show();
        layoutDepthFirst(floating);
        qzPlaceFloatingFrame(floating);
    } else {
        window->Show();
        if (dynamic_cast<wxFrame*>(window) != nullptr)
            layoutDepthFirst(window);
    }
    return 0;
}

void qzUnmanage(qzHandle w) {
    if (!qzGuard(w))
        return;
    wxWindow* window = w->window;
    if (inForeignSizer(window)) {
        // Going through the sizer also frees the window's space in the layout, which the upward
        // pass then redistributes.
        window->GetContainingSizer()->Show(window, false);
        layoutUpward(window);
        return;
    }
    auto* dialog = dynamic_cast<wxDialog*>(window);
    // ShowModal returns 0 in the waiting qzManage, which does the hiding.
    if (dialog != nullptr && dialog->IsModal())
        dialog->EndModal(0);
    else
        window->Hide();
}

bool qzIsManaged(qzHandle w) {
    return qzGuard(w) && w->window->IsShown();
}

void qzDestroyWidget(qzHandle w) {
    if (!qzGuard(w))
        return;
    wxWindow* window = w->window;
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) {
        dialog->EndModal(qzDestroyDialogResult); // its qzManage then destroys it
        return;
    }
    if (wxWindow* parent = window->GetParent()) {
        // Taken out first, so that the form does not place a window about to go.
        if (auto* sizer = dynamic_cast<qzwxSizer*>(parent->GetSizer()))
            sizer->Detach(window);
    }
    // A child window is deleted at once, a top-level one later at idle time; w must not be used
    // after this in either case.
    window->Destroy();
}

void qzSetValue(qzHandle w, int resource, qzWord value) {
    if (qzGuard(w))
        w->SetXResVal(resource, value);
}

void qzGetValue(qzHandle w, int resource, qzWord* out) {
    if (qzGuard(w) && out != nullptr)
        w->GetXResVal(resource, out);
}

void qzAddCallback(qzHandle w, int resource, qzCallbackFn function, qzWord clientData) {
    // The pair lives only during this call, so the widget must copy it, as qzCopyCallbackPair
    // does.
    qzCallbackPair pair{function, clientData};
    qzSetValue(w, resource, reinterpret_cast<qzWord>(&pair));
}

// All four pointers must be valid; when the guard fails, they are left unwritten.
void qzGetGeometry(qzHandle w, int* x, int* y, int* width, int* height) {
    if (!qzGuard(w))
        return;
    const wxRect r = w->window->GetRect();
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

void qzSetClientSize(qzHandle w, int width, int height) {
    if (qzGuard(w))
        w->window->SetClientSize(width, height);
}

void qzFree(void* p) {
    std::free(p);
}
