// Opening an installer's payload: the archive appended to an executable such as
// vora-license-setup, read by the installer's work without a window.
#pragma once

#include "admin/installer/installer_state.h"
#include "archive/archive_member.h"

#include <cstdio>
#include <optional>
#include <string>

// An open payload: its table, the file open for reading, and the installer state over them with
// every member marked, as the form starts. Closes the file when it goes.
struct OpenedPayload {
    ArchiveList table;
    FILE* file = nullptr;
    InstallerState state;

    OpenedPayload() = default;
    OpenedPayload(const OpenedPayload&) = delete;
    OpenedPayload& operator=(const OpenedPayload&) = delete;
    ~OpenedPayload();
};

// Opens the payload of the executable at path into `payload`. Nothing when it is open; else the
// message that says why not: the file cannot be opened, or it carries no payload.
std::optional<PageMessage> OpenPayload(const std::string& path, OpenedPayload& payload);
