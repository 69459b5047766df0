// GENERATE on the request page.
#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/page_list.h"
#include "app/request_page.h"
#include "builder/values.h"

namespace {

// Held in a function-local static, created on first use; empty means that the default places
// apply.
std::optional<RequestPlaces>& places_override() {
    static std::optional<RequestPlaces> places;
    return places;
}

std::string contact_value(const char* name) {
    return SimpleGetValue(name).value_or(std::string());
}

ContactFields read_contact() {
    // Filled by position, in the order of ContactFields' members.
    return {contact_value("infofile_company"), contact_value("infofile_email"),
            contact_value("infofile_phone"), contact_value("infofile_fax")};
}

} // namespace

// Stays in force for later GENERATE presses until replaced; passing nullopt brings the defaults
// back.
void SetRequestPlaces(std::optional<RequestPlaces> places) {
    places_override() = std::move(places);
}

void GenerateServerInfoRequest(SimpleWidget* button) {
    SimpleWidget* list = TheAppState().infofileDisplay;
    // Emptied first, so nothing of before shows while the directory dialog is up.
    ClearItems(list);
    // The argument of value_or is evaluated regardless, so the defaults are worked out even when
    // an override is set.
    RequestPlaces places = places_override().value_or(DefaultRequestPlaces());
    ShowListLines(list, GenerateServerInfoRequest(read_contact(), places, FormDialogs(button)));
}
