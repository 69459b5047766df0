/*
 * Reads text through wx's shared clipboard object, opened and closed again for each read. On GTK
 * and X11 builds an empty first result leads to a second read, of the primary selection. While the
 * toolkit is not active nothing is read.
 */
#include "qzapi_wx/src/clipboard.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/strings.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <string>

namespace {

// The text of one selection; the clipboard is closed again on every path.
std::string readSelection(bool primary) {
    wxClipboard* clipboard = wxTheClipboard;
    clipboard->UsePrimarySelection(primary);
    std::string text;
    if (clipboard->Open()) {
        wxTextDataObject data;
        if (clipboard->IsSupported(wxDF_UNICODETEXT) || clipboard->IsSupported(wxDF_TEXT)) {
            if (clipboard->GetData(data))
                text = data.GetText().utf8_string();
        }
        clipboard->Close();
    }
    // The setting stays on the shared object, so later users must find it back on the ordinary
    // selection.
    clipboard->UsePrimarySelection(false);
    return text;
}

} // namespace

char* qzGetClipboardText() {
    if (!qzToolkitActive())
        return nullptr;
    std::string text = readSelection(false);
#if defined(__WXGTK__) || defined(__WXX11__)
    if (text.empty())
        text = readSelection(true);
#endif
    return text.empty() ? nullptr : qzCopyString(text);
}
