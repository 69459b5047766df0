// The installer role's form.
#pragma once

// Describes the installer's form inside the open form and assigns its handlers.
void BuildInstallerForm();
