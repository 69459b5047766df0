// GENERATE on the request page.
#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/page_list.h"
#include "app/request/request_page.h"
#include "app/test_hooks.h"
#include "builder/values.h"

namespace {

std::string contact_value(const char* name) {
    return SimpleGetValue(name).value_or(std::string());
}

ContactFields read_contact() {
    return {contact_value("infofile_company"), contact_value("infofile_email"),
            contact_value("infofile_phone"), contact_value("infofile_fax")};
}

} // namespace

void GenerateServerInfoRequest(SimpleWidget* button) {
    SimpleWidget* list = TheAppState().infofileDisplay;
    // Emptied first, so nothing of before shows while the directory dialog is up.
    ClearItems(list);
    RequestPlaces places = CurrentRequestPlaces();
    ShowListLines(list, GenerateServerInfoRequest(read_contact(), places, FormDialogs(button)));
}
