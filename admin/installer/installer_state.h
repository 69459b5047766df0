// What the installer's handlers share: the payload table, the open archive, the list's items
// and the service they install, upgrade and re-point.
#pragma once

#include "admin/installer/installer_list.h"
#include "admin/texts/page_dialogs.h"
#include "service/license_service.h"

#include <cstdio>
#include <string>
#include <vector>

// The installation's license file, in its directory.
inline constexpr char kLicenseFileName[] = "server_data";

struct InstallerState {
    const ArchiveMember* table = nullptr; // owned by the start-up
    FILE* archive = nullptr;              // the executable, open while the installer runs
    std::vector<ArchiveListItem> display; // the archive list's items, marks included
    std::string service_name = kLicenseServiceName;
    // Whether an extraction that took place opens its folder in the desktop's file browser:
    // the window's does, voralic's does not.
    bool open_folder = true;
};
