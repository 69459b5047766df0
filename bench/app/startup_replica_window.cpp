// A second reference of the start-up benchmark: the license manager's window built directly in
// wxWidgets from the widget map of a shown manager (VORA_REPLICA_MAP=FILE): the same classes,
// nesting, places, texts, items and list font, with no toolkit, form builder, measuring or
// server behind it. What it costs over the one bare frame is what showing that window costs
// any wxWidgets program. With VORA_EXIT_WHEN_SHOWN set it ends as the other two programs do.
#include "exit_when_shown_app.h"

#include <nlohmann/json.hpp>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using Json = nlohmann::json;

wxRect screenOf(const Json& e) {
    const auto& s = e.at("screen");
    return {s[0].get<int>(), s[1].get<int>(), s[2].get<int>(), s[3].get<int>()};
}

wxString textOf(const Json& e, const char* key) {
    return wxString::FromUTF8(e.value(key, std::string()));
}

wxArrayString itemsOf(const Json& e) {
    wxArrayString items;
    for (const auto& item : e.value("items", Json::array()))
        items.Add(wxString::FromUTF8(item.get<std::string>()));
    return items;
}

struct Container {
    wxWindow* window;
    wxRect screen;
};

// One window of the map inside parent, at its place relative to the parent's; with tab 0 or
// more, that page of the notebook parent.
wxWindow* create(const Json& e, const Container& parent, int tab, const Json& tabs) {
    const std::string cls = e.at("class");
    const wxRect r = screenOf(e);
    const wxPoint at = r.GetPosition() - parent.screen.GetPosition();
    const wxSize size = r.GetSize();
    if (tab >= 0) {
        auto* book = static_cast<wxNotebook*>(parent.window);
        auto* page = new wxPanel(book);
        book->AddPage(page, textOf(tabs.at(tab), "label"), tab == 0);
        return page;
    }
    wxWindow* p = parent.window;
    if (cls == "wxPanel")
        return new wxPanel(p, wxID_ANY, at, size);
    if (cls == "wxNotebook")
        return new wxNotebook(p, wxID_ANY, at, size);
    if (cls == "wxStaticText")
        return new wxStaticText(p, wxID_ANY, textOf(e, "label"), at, size);
    if (cls == "wxStaticLine")
        return new wxStaticLine(p, wxID_ANY, at, size);
    if (cls == "wxToggleButton")
        return new wxToggleButton(p, wxID_ANY, textOf(e, "label"), at, size);
    if (cls == "wxTextCtrl")
        return new wxTextCtrl(p, wxID_ANY, textOf(e, "text"), at, size);
    if (cls == "wxChoice") {
        auto* choice = new wxChoice(p, wxID_ANY, at, size, itemsOf(e));
        choice->SetSelection(e.value("selection", 1) - 1);
        return choice;
    }
    if (cls == "wxListBox") {
        auto* list = new wxListBox(p, wxID_ANY, at, size, itemsOf(e));
        list->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
        return list;
    }
    return nullptr;
}

bool isContainer(const std::string& cls) {
    return cls == "wxPanel" || cls == "wxNotebook";
}

// The map lists every window after its parent; a window's parent is the nearest container
// before it whose place holds it, but for the pages of a notebook, which are named by the
// labels of its tabs. False, with the reason on standard error, for a class it cannot build.
bool build(wxFrame* frame, const Json& map) {
    std::vector<Container> open{{frame, screenOf(map.at(0))}};
    size_t book = 0; // the notebook's place in open, 0 for none
    Json tabs = Json::array();
    int tab = 0;
    for (size_t i = 1; i < map.size(); ++i) {
        const Json& e = map[i];
        const std::string cls = e.at("class");
        const wxRect r = screenOf(e);
        const bool isPage = book != 0 && tab < static_cast<int>(tabs.size()) && cls == "wxPanel" &&
                            e.value("name", "") == tabs[tab].value("label", "");
        if (isPage)
            open.resize(book + 1);
        else
            while (open.size() > 1 && !open.back().screen.Contains(r))
                open.pop_back();
        wxWindow* w = create(e, open.back(), isPage ? tab : -1, tabs);
        if (w == nullptr) {
            std::fprintf(stderr, "startup_replica_window: no replica for a %s\n", cls.c_str());
            return false;
        }
        if (isPage)
            ++tab;
        else if (!e.value("shown", true) && tab <= 1) // on a later page, hidden with its page
            w->Hide();
        if (cls == "wxNotebook") {
            book = open.size();
            tabs = e.at("tabs");
            tab = 0;
        }
        if (isContainer(cls))
            open.push_back({w, r});
    }
    return true;
}

class ReplicaApp : public ExitWhenShownApp {
  public:
    bool OnInit() override {
        const char* path = std::getenv("VORA_REPLICA_MAP");
        std::ifstream in(path != nullptr ? path : "");
        const Json map = Json::parse(in, nullptr, false);
        if (!map.is_array() || map.empty()) {
            std::fprintf(stderr, "startup_replica_window: VORA_REPLICA_MAP=%s is no widget map\n",
                         path != nullptr ? path : "");
            return false;
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, textOf(map[0], "title"), wxDefaultPosition,
                                  wxSize(500, 500));
        if (!build(frame, map))
            return false;
        frame->SetClientSize(screenOf(map[0]).GetSize());
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(ReplicaApp);
