// What every page handler of the running program shares. Each field is set once while the form
// is built; the records belong to the form builder.
#pragma once

#include "archive/archive_member.h"
#include "builder/simple_widget.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

struct AppState {
    SimpleWidget* notebook = nullptr;
    SimpleWidget* voraServerList = nullptr;
    SimpleWidget* vendorServerList = nullptr;
    SimpleWidget* voraServerText = nullptr;
    SimpleWidget* vendorServerText = nullptr;
    SimpleWidget* voraDisplay = nullptr;
    SimpleWidget* vendorDisplay = nullptr;
    SimpleWidget* deleteButton = nullptr;
    // A server the next server-information request uses instead of the chosen one.
    std::string serverOverride;
    // While the window is built: when the probe and the first server information must be done.
    std::optional<std::chrono::steady_clock::time_point> startupDeadline;
    bool serviceJustStarted = false;
    SimpleWidget* serviceDisplay = nullptr;
    SimpleWidget* infofileDisplay = nullptr;
    // Installer role only.
    const ArchiveMember* archiveTable = nullptr;
    FILE* archiveFile = nullptr;
    SimpleWidget* archiveDisplay = nullptr;
    SimpleWidget* extractDirInput = nullptr;
    SimpleWidget* installDirInput = nullptr;
    SimpleWidget* upgradeRestartToggle = nullptr;
    SimpleWidget* reregisterToggle = nullptr;
    SimpleWidget* copyLicenseToggle = nullptr;
};

AppState& TheAppState();
