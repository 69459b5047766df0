// What a page's work needs from its face: message boxes, questions, choosers, the busy cursor,
// and which face it is, for the audit records of changes. The pages pass the form builder's,
// voralic its terminal's; tests pass their own, so the work itself runs and is tested without a
// window.
#pragma once

#include "admin/audit/audit_record.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One message box: an upper-case title and its lines.
struct PageMessage {
    std::string title;
    std::vector<std::string> lines;
};

struct PageDialogs {
    std::function<void(const PageMessage&)> message;
    // True for Yes.
    std::function<bool(const PageMessage&)> question;
    // The chosen directory, or nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& title, const std::string& start)>
        choose_directory;
    // The chosen file, or nothing when cancelled; filter as wxWidgets' file dialogs take it.
    std::function<std::optional<std::string>(const std::string& title, const std::string& start,
                                             const std::string& filter)>
        choose_file;
    // On while the window waits, off after.
    std::function<void(bool on)> busy;
    // Who asked for the work: the window, voralic, or the web console through voralic.
    AuditFace face = AuditFace::Window;
};

// Shows a message when the window gave a way to.
void ShowMessageThrough(const PageDialogs& dialogs, const PageMessage& message);
