/*
 * Connects the page work's dialog callbacks to the form builder's boxes and choosers and the
 * toolkit's busy cursor; the face keeps its default, the window.
 */
#include "app/form_dialogs.h"

#include "builder/dialogs.h"

#include <wx/utils.h>

#include <vector>

namespace {

// The pointers lead into m's own strings, so m must outlive the result and stay unchanged.
std::vector<const char*> linePointers(const PageMessage& m) {
    std::vector<const char*> lines;
    for (const auto& line : m.lines)
        lines.push_back(line.c_str());
    return lines;
}

} // namespace

void ShowPageMessage(const PageMessage& m) {
    const auto lines = linePointers(m);
    SimpleMessageLines(m.title.c_str(), lines.data(), static_cast<int>(lines.size()));
}

PageDialogs FormDialogs(SimpleWidget* owner) {
    PageDialogs d;
    d.message = ShowPageMessage;
    d.question = [](const PageMessage& m) {
        const auto lines = linePointers(m);
        return SimpleQuestionLines(m.title.c_str(), lines.data(), static_cast<int>(lines.size())) ==
               1;
    };
    // The choosers keep the owner as a plain pointer, so it must stay valid for as long as they
    // may be called.
    d.choose_directory = [owner](const std::string& title, const std::string& start) {
        return SimpleDirDialog(owner, title.c_str(), start.c_str());
    };
    d.choose_file = [owner](const std::string& title, const std::string& start,
                            const std::string& filter) {
        return SimpleFileDialog(owner, title.c_str(), start.c_str(), filter.c_str(), 0);
    };
    d.busy = [](bool on) {
        // Busy cursors nest in wxWidgets, so each on needs its own off; an off with none showing
        // does nothing.
        if (on)
            wxBeginBusyCursor();
        else if (wxIsBusy())
            wxEndBusyCursor();
    };
    return d;
}
