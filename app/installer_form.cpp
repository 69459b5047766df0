// Placeholder form until the installer form lands.
#include "app/installer_form.h"

#include "builder/form_builder.h"

void BuildInstallerForm() {
    BeginSimpleTable("installer_table", 1);
    SimpleLabel(nullptr, "VORA License Manager Setup");
    EndSimpleTable();
}
