/*
 * Removes single files and writes a window tree as indented text, one recursive call per window,
 * then hands the text file to the platform launcher. Neither public function acts before its
 * toolkit check has passed.
 */
#include "qzapi_wx/src/utilities.h"

#include "platform/launch.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/widget.h"

#include <wx/stattext.h>

#include <cstdio>
#include <fstream>

namespace {

constexpr const char* kTreeFile = "qz_widgettree.txt";

void dumpWindow(std::ofstream& out, wxWindow* window, int depth) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ')
        << wxString(window->GetClassInfo()->GetClassName()).utf8_string();
    // The position is relative to the parent, or to the screen for a top-level window.
    const wxRect r = window->GetRect();
    char geometry[96];
    std::snprintf(geometry, sizeof geometry, " (%i,%i %ix%i) id=%i", r.x, r.y, r.width, r.height,
                  window->GetId());
    out << geometry;
    if (auto* label = dynamic_cast<wxStaticText*>(window))
        out << " \"" << label->GetLabel().utf8_string() << '"';
    out << '\n';
    for (wxWindow* child : window->GetChildren())
        dumpWindow(out, child, depth + 1);
}

} // namespace

bool qzRemoveFile(const char* path) {
    return qzToolkitActive() && path != nullptr && std::remove(path) == 0;
}

void qzDumpWidgetTree(qzHandle w) {
    if (!qzGuard(w) || w->window == nullptr)
        return;
    {
        // The enclosing block closes and so flushes the file before the viewer is started on it.
        std::ofstream out(kTreeFile);
        if (!out)
            return;
        dumpWindow(out, w->window, 0);
    }
    // The launch layer opens documents in the desktop's viewer, as notepad did.
    platform_launch(kTreeFile, "", "", LaunchShow::Normal);
}
