#include "tests/gui_harness/choosers.h"

#include "tests/gui_harness/gui_harness.h"

#include <dlfcn.h>

namespace {

void seeCommon(qzSeenChooser* seen, wxDialog* dialog, const wxString& message) {
    ++seen->shown;
    seen->message = message.utf8_string();
    seen->style = dialog->GetWindowStyleFlag();
    seen->parent = dialog->GetParent();
}

} // namespace

std::string qzChooserFolder(wxWindow* dialog) {
    // wx keeps the start folder of a GTK chooser only in the native widget; its headers are not
    // installed, so the one function is looked up in the loaded toolkit.
    using GetFolder = char* (*)(void* chooser);
    static auto getFolder =
        reinterpret_cast<GetFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    static auto freeString = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "g_free"));
    if (getFolder == nullptr || freeString == nullptr)
        return "(no native chooser)";
    char* folder = getFolder(dialog->GetHandle());
    std::string result = folder != nullptr ? folder : "";
    freeString(folder);
    return result;
}

int qzExpectFileChooser::OnInvoked(wxFileDialog* dialog) const {
    seeCommon(seen_, dialog, dialog->GetMessage());
    seen_->wildcard = dialog->GetWildcard().utf8_string();
    seen_->directory = dialog->GetDirectory().utf8_string();
    if (path_.empty())
        return wxID_CANCEL;
    dialog->SetPath(wxString::FromUTF8(path_));
    // The native chooser selects the file once it has read the folder.
    qzWaitFor([dialog] { return !dialog->GetPath().empty(); });
    return wxID_OK;
}

int qzExpectDirChooser::OnInvoked(wxDirDialog* dialog) const {
    seeCommon(seen_, dialog, dialog->GetMessage());
    // The native chooser takes up its start folder once it runs events.
    qzWaitFor([&] { return !(seen_->directory = qzChooserFolder(dialog)).empty(); }, 2000);
    if (path_.empty())
        return wxID_CANCEL;
    // The native dialog takes its answer only from an accepted chooser; the answer lands where
    // GetPath reads it.
    dialog->wxDirDialogBase::SetPath(wxString::FromUTF8(path_));
    return wxID_OK;
}
