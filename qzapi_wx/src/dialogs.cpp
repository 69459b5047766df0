#include "qzapi_wx/src/dialogs.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/box_width.h"
#include "qzapi_wx/src/input_seat.h"
#include "qzapi_wx/src/strings.h"
#include "qzapi_wx/src/widget.h"

#include <wx/arrstr.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace {

wxWindow* topWindow() {
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

wxWindow* windowOf(qzHandle widget) {
    return widget != nullptr && widget->window != nullptr ? widget->window : topWindow();
}

wxWindow* topLevelOf(qzHandle widget) {
    wxWindow* window = windowOf(widget);
    return window != nullptr ? wxGetTopLevelParent(window) : nullptr;
}

// A chosen path as the caller's copy; an empty answer is a cancel.
char* copyAnswer(const wxString& path) {
    return path.empty() ? nullptr : qzCopyString(path.utf8_string());
}

// One pattern list ("a;b"), each "P*.*" with a plain P followed by "P*" unless it is there.
wxString windowsPatterns(const wxString& list) {
    wxArrayString patterns = wxSplit(list, ';', '\0');
    const wxArrayString given = patterns;
    for (const wxString& p : given) {
        wxString prefix;
        if (!p.EndsWith("*.*", &prefix))
            continue;
        const wxString undotted = prefix + "*";
        if (prefix.find_first_of(".*?[") == wxString::npos &&
            patterns.Index(undotted) == wxNOT_FOUND)
            patterns.Add(undotted);
    }
    return wxJoin(patterns, ';', '\0');
}

// Where nobody can answer, the box goes to standard error and its neutral answer is taken:
// OK, or No to a question.
int showBox(const char* title, const char* const* lines, int count, long style) {
    const std::string text = qzJoinLines(lines, count);
    if (!qzCanRunModal()) {
        qzReportUnshownBox(title, text.c_str());
        return (style & wxYES_NO) != 0 ? wxNO : wxOK;
    }
    const qzBoxTitleWidth wideEnough(title != nullptr ? title : "");
    return wxMessageBox(wxString::FromUTF8(text), qzFromUtf8(title), style, topWindow());
}

} // namespace

std::string qzJoinLines(const char* const* lines, int count) {
    std::string text;
    for (int i = 0; lines != nullptr && i < count; ++i) {
        if (i > 0)
            text += '\n';
        if (lines[i] != nullptr)
            text += lines[i];
    }
    return text;
}

void qzMessage(const char* title, const char* const* lines, int count) {
    if (!qzApplicationClosing())
        showBox(title, lines, count, wxOK | wxICON_INFORMATION);
}

int qzQuestion(const char* title, const char* const* lines, int count) {
    if (qzApplicationClosing())
        return 0;
    return showBox(title, lines, count, wxYES_NO | wxICON_QUESTION) == wxYES ? 1 : 0;
}

std::string qzWindowsWildcard(const std::string& wildcard) {
    // Descriptions and pattern lists alternate; a wildcard without "|" is one pattern list.
    wxArrayString parts = wxSplit(wxString::FromUTF8(wildcard), '|', '\0');
    for (size_t i = parts.size() == 1 ? 0 : 1; i < parts.size(); i += 2)
        parts[i] = windowsPatterns(parts[i]);
    return wxJoin(parts, '|', '\0').utf8_string();
}

long qzFileSelectStyle(int flags) {
    // wx numbers these styles differently. Its choosers have no read-only check box, so the
    // hidden box needs no style of its own.
    long style = 0;
    if (flags & QZ_FILE_OPEN)
        style |= wxFD_OPEN;
    if (flags & QZ_FILE_SAVE)
        style |= wxFD_SAVE;
    if (flags & QZ_FILE_OVERWRITE_PROMPT)
        style |= wxFD_OVERWRITE_PROMPT;
    if (flags & QZ_FILE_MUST_EXIST)
        style |= wxFD_FILE_MUST_EXIST;
    return style;
}

char* qzFileSelect(qzHandle widget, const char* message, const char* startDir,
                   const char* defaultName, const char* defaultExtension, const char* filter,
                   int flags) {
    if (qzApplicationClosing() || !qzCanRunModal())
        return nullptr;
    const wxString wildcard = filter != nullptr ? wxString::FromUTF8(qzWindowsWildcard(filter))
                                                : wxString(wxFileSelectorDefaultWildcardStr);
    return copyAnswer(wxFileSelector(qzFromUtf8(message), qzFromUtf8(startDir),
                                     qzFromUtf8(defaultName), qzFromUtf8(defaultExtension),
                                     wildcard, static_cast<int>(qzFileSelectStyle(flags)),
                                     topLevelOf(widget)));
}

char* qzDirSelect(qzHandle widget, const char* message, const char* startDir) {
    if (qzApplicationClosing() || !qzCanRunModal())
        return nullptr;
    return copyAnswer(wxDirSelector(qzFromUtf8(message), qzFromUtf8(startDir), wxDD_DEFAULT_STYLE,
                                    wxDefaultPosition, windowOf(widget)));
}
