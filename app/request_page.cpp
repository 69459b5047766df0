// Placeholder page until the request page lands.
#include "app/request_page.h"

#include "builder/form_builder.h"

void BuildRequestPage() {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    BeginSimpleTable("infofile_table", 1);
    SimpleLabel(nullptr, "Request a License");
    EndSimpleTable();
}
