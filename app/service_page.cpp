// Placeholder page until the service page lands.
#include "app/service_page.h"

#include "builder/form_builder.h"

void BuildServicePage() {
    SimpleContainerMargins(10, 10);
    SimpleStackGaps(10, 10);
    BeginSimpleTable("service_table", 1);
    SimpleLabel(nullptr, "RAVODU Service");
    EndSimpleTable();
}
void ShowServiceStatus() {}
