// Placeholder pages until the browser lands.
#include "app/server_pages.h"

#include "builder/form_builder.h"

namespace {

void placeholder(const char* table, const char* text) {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    BeginSimpleTable(table, 1);
    SimpleLabel(nullptr, text);
    EndSimpleTable();
}

} // namespace

void PrepareServerChoices() {}
void BuildVoraServerPage() {
    placeholder("vora_table", "VORA Licenses");
}
void BuildVendorServerPage() {
    placeholder("vendor_table", "Vendor Licences");
}
void ShowServerInfo() {}
