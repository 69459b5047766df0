/*
 * Builds the request tab and runs its GENERATE button. Building names the contact inputs and
 * stores the result list in the app state; a press then reads the inputs back by those names, has
 * the request produced and shows the returned lines. The license file section sits in the same
 * table and writes to the same list, so its output and GENERATE's replace each other.
 */
#include "app/request/request_page.h"

#include "admin/request/license_request.h"
#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/page_list.h"
#include "app/request/license_file_section.h"
#include "app/test_hooks.h"
#include "builder/form_builder.h"

namespace {

struct ContactRow {
    const char* label;
    const char* text;
    const char* input;
};

// The input names are repeated in read_contact, so a rename must be made in both places.
const ContactRow kContactRows[] = {
    {"infofile1", "Company Name:", "infofile_company"},
    {"infofile2", "Email Address:", "infofile_email"},
    {"infofile3", "Telephone Number:", "infofile_phone"},
    {"infofile4", "Fax Address:", "infofile_fax"},
};

void build_contact_rows() {
    BeginSimpleTable("infofile_reqd_data", 2);
    SimpleColumnAlign("r", "c");
    for (const ContactRow& row : kContactRows) {
        SimpleLabel(row.label, row.text);
        SimpleTextInput(row.input, "", 50);
    }
    EndSimpleTable();
}

std::string contact_value(const char* name) {
    // An input that gives no value is passed on as an empty string.
    return SimpleGetValue(name).value_or(std::string());
}

ContactFields read_contact() {
    // The values fill ContactFields by position, so their order must follow its members.
    return {contact_value("infofile_company"), contact_value("infofile_email"),
            contact_value("infofile_phone"), contact_value("infofile_fax")};
}

// GENERATE: produces and saves the request file and shows the outcome in the tab's list. The
// button owns the directory dialog.
void generate(SimpleWidget* button) {
    SimpleWidget* list = TheAppState().infofileDisplay;
    // Emptied first, so nothing of before shows while the directory dialog is up.
    ClearItems(list);
    RequestPlaces places = CurrentRequestPlaces();
    ShowListLines(list,
                  GenerateServerInfoRequest(read_contact(), places, FormDialogs(button)).lines);
}

void build_request_rows() {
    SimpleLabel("infofile_head1", "LICENSE INFORMATION");
    build_contact_rows();
    SimpleButton("infofile_generate", "VORA_SERVER_INFO FILE", "GENERATE")->OnActivate = generate;
    TheAppState().infofileDisplay =
        SimpleScrolledList("infofile_display_list", "Instructions  ", 70, 11, nullptr, 0);
}

} // namespace

void BuildRequestPage() {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    BeginSimpleTable("licfile_table", 1);
    build_request_rows();
    // Adds its rows to the table still open here, so it must come before EndSimpleTable.
    BuildLicenseFileSection();
    EndSimpleTable();
}
