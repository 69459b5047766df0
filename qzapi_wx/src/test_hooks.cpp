/*
 * Keeps a JSON description of the program's windows in a file while switched on. Starting
 * registers a modal hook and a repeating timer; each tick walks wx's top-level windows and their
 * children, adds message boxes known only to the hook, and replaces the file. The hook and the
 * timer sit in function-local statics, and an existing timer marks the map as running. Item, row
 * and page numbers in the output count from 1.
 */
#include "qzapi_wx/src/test_hooks.h"

#include "qzapi_wx/src/widget.h"

#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using nlohmann::json;

std::string utf8(const wxString& s) {
    return s.utf8_string();
}

json rectJson(const wxRect& r) {
    return json{r.x, r.y, r.width, r.height};
}

json itemsOf(const wxItemContainerImmutable& c) {
    json items = json::array();
    for (unsigned i = 0; i < c.GetCount(); ++i)
        items.push_back(utf8(c.GetString(i)));
    return items;
}

// Tab rectangles are not exposed on every port; hit-testing the strip finds them.
json tabsOf(wxNotebook* nb) {
    json tabs = json::array();
    // Each page gets its entry first, so a tab the scan never hits stays in the list with a null
    // place.
    for (size_t i = 0; i < nb->GetPageCount(); ++i)
        tabs.push_back(json{{"label", utf8(nb->GetPageText(i))}, {"at", nullptr}});
    const wxSize size = nb->GetSize();
    // Only the top 60 pixels are scanned, in steps of 3, so narrower targets could be missed.
    for (int y = 2; y < std::min(size.y, 60); y += 3)
        for (int x = 2; x < size.x; x += 3) {
            const int hit = nb->HitTest(wxPoint(x, y));
            // The first hit wins. It lies near the tab's upper left, so the reported point is
            // moved 4 pixels further in: a hit at (2, 2) gives (6, 6), in screen coordinates.
            if (hit >= 0 && hit < static_cast<int>(tabs.size()) && tabs[hit]["at"].is_null())
                tabs[hit]["at"] =
                    rectJson(wxRect(nb->ClientToScreen(wxPoint(x + 4, y + 4)), wxSize(1, 1)));
        }
    return tabs;
}

// Where each visible row lies, found by hit-testing down the list: [item, screen y].
json rowsOf(wxListBox* list) {
    json rows = json::array();
    int last = -1;
    const int height = list->GetClientSize().y;
    for (int y = 1; y < height; y += 2) {
        const int hit = list->HitTest(wxPoint(8, y));
        // Several probes land in the same row; comparing with last keeps one entry for each. With
        // rows 20 pixels tall and the first at the top, the entries come from y 1, 21, 41.
        if (hit != wxNOT_FOUND && hit != last) {
            rows.push_back(json{hit + 1, list->ClientToScreen(wxPoint(8, y)).y});
            last = hit;
        }
    }
    return rows;
}

void addContents(wxWindow* w, json& e) {
    // The first matching class decides, so the order counts: a message dialog is also a top-level
    // window and must be tested before that more general case.
    if (auto* list = dynamic_cast<wxListBox*>(w)) {
        e["items"] = itemsOf(*list);
        wxArrayInt selected;
        list->GetSelections(selected);
        e["selected"] = json::array();
        for (int s : selected)
            e["selected"].push_back(s + 1);
        e["rows"] = rowsOf(list);
    } else if (auto* choice = dynamic_cast<wxChoice*>(w)) {
        e["items"] = itemsOf(*choice);
        // wx gives -1 for no selection, which becomes 0 here.
        e["selection"] = choice->GetSelection() + 1;
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
        e["text"] = utf8(text->GetValue());
    } else if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
        e["label"] = utf8(check->GetLabel());
        e["value"] = check->GetValue();
    } else if (auto* nb = dynamic_cast<wxNotebook*>(w)) {
        e["page"] = nb->GetSelection() + 1;
        e["tabs"] = tabsOf(nb);
    } else if (auto* box = dynamic_cast<wxMessageDialogBase*>(w)) {
        e["caption"] = utf8(box->GetCaption());
        e["message"] = utf8(box->GetMessage());
    } else if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
        e["title"] = utf8(top->GetTitle());
    } else if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxAnyButton*>(w)) {
        e["label"] = utf8(w->GetLabel());
    }
}

void describe(wxWindow* w, json& out) {
    json e;
    const qzHandle h = qzWidgetOfWindow(w);
    // The toolkit's widget name is preferred; windows without a widget fall back to the wx name.
    e["name"] = h != nullptr ? h->name : utf8(w->GetName());
    e["class"] = utf8(w->GetClassInfo()->GetClassName());
    e["screen"] = rectJson(w->GetScreenRect());
    e["shown"] = w->IsShownOnScreen();
    addContents(w, e);
    // Added before the recursion, so the list is flat and a parent comes before its descendants.
    out.push_back(std::move(e));
    for (wxWindow* child : w->GetChildren())
        describe(child, out);
}

void writeMap(const std::string& path) {
    const std::string text = qzDescribeWindows();
    const wxString partial = wxString::FromUTF8(path + ".part");
    // Writing to a side file and renaming it means a reader of path does not meet a half-written
    // map. If opening, writing or closing fails, the previous map stays.
    FILE* f = wxFopen(partial, "w");
    if (f == nullptr)
        return;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Replaces the last map on Windows too, where a plain rename refuses an existing name.
    if (std::fclose(f) == 0 && written)
        wxRenameFile(partial, wxString::FromUTF8(path), true);
}

// Native message boxes are not among the top-level windows; the modal hook sees them.
class ModalBoxes : public wxModalDialogHook {
  public:
    // Borrowed pointers, held only between Enter and Exit. Modal dialogs can nest, so there may be
    // several.
    std::vector<wxDialog*> shown;

  protected:
    int Enter(wxDialog* dialog) override {
        shown.push_back(dialog);
        // wxID_NONE lets the dialog open as usual; another value would be taken as its result
        // without showing it.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { std::erase(shown, dialog); }
};

std::unique_ptr<ModalBoxes>& modalBoxes() {
    static std::unique_ptr<ModalBoxes> boxes;
    return boxes;
}

void describeBoxes(json& out) {
    if (!modalBoxes())
        return;
    for (wxDialog* d : modalBoxes()->shown) {
        auto* box = dynamic_cast<wxMessageDialogBase*>(d);
        // Boxes that wx does list as top-level windows were already described by the walk and
        // would appear twice.
        if (box == nullptr || wxTopLevelWindows.Find(d) != nullptr)
            continue;
        out.push_back(json{{"name", "message_box"},
                           {"class", utf8(d->GetClassInfo()->GetClassName())},
                           {"screen", rectJson(d->GetScreenRect())},
                           {"shown", true},
                           {"caption", utf8(box->GetCaption())},
                           {"message", utf8(box->GetMessage())}});
    }
}

std::unique_ptr<wxTimer>& mapTimer() {
    static std::unique_ptr<wxTimer> timer;
    return timer;
}

} // namespace

std::string qzDescribeWindows() {
    json windows = json::array();
    for (wxWindow* top : wxTopLevelWindows)
        describe(top, windows);
    describeBoxes(windows);
    return windows.dump();
}

void qzStartWidgetMapFromEnvironment() {
    const char* path = std::getenv("VORA_WIDGET_MAP");
    // An empty value counts as unset, and a second call while the map is running changes nothing.
    if (path == nullptr || *path == '\0' || mapTimer())
        return;
    modalBoxes() = std::make_unique<ModalBoxes>();
    modalBoxes()->Register();
    mapTimer() = std::make_unique<wxTimer>();
    // Copied because the pointer from getenv may not stay valid, while the timer's handler needs
    // the path for as long as it runs.
    const std::string file = path;
    mapTimer()->Bind(wxEVT_TIMER, [file](wxTimerEvent&) { writeMap(file); });
    mapTimer()->Start(200);
}

void qzStopWidgetMap() {
    // The timer goes first, so no tick can come while the hook is being taken down. Calling this
    // when nothing was started does nothing.
    mapTimer().reset();
    if (modalBoxes())
        modalBoxes()->Unregister();
    modalBoxes().reset();
}
