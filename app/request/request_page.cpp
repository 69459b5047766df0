#include "app/request/request_page.h"

#include "app/app_state.h"
#include "app/request/license_file_section.h"
#include "builder/form_builder.h"

namespace {

struct ContactRow {
    const char* label;
    const char* text;
    const char* input;
};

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

void build_request_rows() {
    SimpleLabel("infofile_head1", "LICENSE INFORMATION");
    build_contact_rows();
    SimpleButton("infofile_generate", "VORA_SERVER_INFO FILE", "GENERATE")->OnActivate =
        GenerateServerInfoRequest;
    TheAppState().infofileDisplay =
        SimpleScrolledList("infofile_display_list", "Instructions  ", 70, 11, nullptr, 0);
}

} // namespace

void BuildRequestPage() {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    BeginSimpleTable("licfile_table", 1);
    build_request_rows();
    BuildLicenseFileSection();
    EndSimpleTable();
}
