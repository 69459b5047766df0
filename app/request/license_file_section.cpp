/*
 * Lays out three buttons that share one handler, which tells them apart by their text. The handler
 * gathers the service path and, for one button, the clipboard, then passes them on with a callback
 * for output. The callback puts result lines in the list that the request page stores in the app
 * state.
 */
#include "app/request/license_file_section.h"

#include "admin/request/license_file.h"
#include "admin/service/service_status.h"
#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/page_list.h"
#include "builder/form_builder.h"
#include "qzapi_wx/src/clipboard.h"
#include "qzapi_wx/src/wxapi.h"
#include "service/license_service.h"
#include "service/service_control.h"

namespace {

// Serves as both the button's text and the handler's test, so the two can't drift apart.
const char kImportClipboard[] = "Import Clipboard";

std::optional<std::string> clipboard_text() {
    char* text = qzGetClipboardText();
    if (text == nullptr)
        return std::nullopt;
    // The string takes its own copy because the buffer is released on the next line.
    std::string copy = text;
    qzFree(text);
    return copy;
}

} // namespace

void BuildLicenseFileSection() {
    SimpleSeparator(5);
    SimpleLabel("licfile_head1", "License File");
    BeginSimpleTable("licfile_actions", 3);
    SimpleButton("licfile_view", "  ", "View Existing")->OnActivate = OnLicenseFileAction;
    SimpleButton("licfile_import", " ", "Import License File")->OnActivate = OnLicenseFileAction;
    SimpleButton("licfile_cimport", " ", kImportClipboard)->OnActivate = OnLicenseFileAction;
    EndSimpleTable();
}

void OnLicenseFileAction(SimpleWidget* button) {
    LicenseFileInput in;
    in.action = button->text;
    in.service_binary = ServiceGetBinaryPath(kLicenseServiceName);
    // Only the clipboard import reads the clipboard, and only once the service is known.
    if (in.service_binary && in.action == kImportClipboard)
        in.clipboard = clipboard_text();
    in.show = [](const std::vector<std::string>& lines) {
        ShowListLines(TheAppState().infofileDisplay, lines);
    };
    OnLicenseFileAction(in, FormDialogs(button));
}
