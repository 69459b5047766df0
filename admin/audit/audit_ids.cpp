/*
 * Maps each kind of action to its two record identities and back through one table. Going out, the
 * action's value indexes the table; coming back, the table is searched, and an unknown identity
 * gives nothing.
 */
#include "admin/audit/audit_ids.h"

namespace {

struct ActionIds {
    AuditAction action;
    const char* message_id;
    unsigned event_id;
};

// Rows follow the order of AuditAction, because ids() indexes them by the enum's value:
// ServiceStop is 5, so it must stand at index 5, with event id 6.
const ActionIds kIds[kAuditActionCount] = {
    {AuditAction::EndJob, "5051959baad04ee2b6ce3ef19ac4c97e", 1},
    {AuditAction::LicenseImport, "f8969a6febf6437f896d2b527a687e6c", 2},
    {AuditAction::ServiceInstall, "2c4782d7a392448d9316ccb6cad0fdde", 3},
    {AuditAction::ServiceUninstall, "7a83cb1f5ab6428592a5445ebc126fea", 4},
    {AuditAction::ServiceStart, "56dc82ea328a439eb474fd63d341b174", 5},
    {AuditAction::ServiceStop, "4fa3c8e8f0d74f3e8d290bea558c4e7a", 6},
    {AuditAction::NewInstallation, "038951ca81e743e2afa97b8eb2f3d281", 7},
    {AuditAction::Upgrade, "25cf2f0d094e4e299c66f188952faaef", 8},
    {AuditAction::Request, "42207c9faa5d4df184283fef174374b2", 9},
};

const ActionIds& ids(AuditAction action) {
    return kIds[static_cast<int>(action)];
}

} // namespace

const char* audit_message_id(AuditAction action) {
    return ids(action).message_id;
}

std::optional<AuditAction> audit_action_of_message_id(std::string_view id) {
    for (const ActionIds& i : kIds)
        if (id == i.message_id)
            return i.action;
    return std::nullopt;
}

unsigned audit_event_id(AuditAction action) {
    return ids(action).event_id;
}

std::optional<AuditAction> audit_action_of_event_id(unsigned id) {
    for (const ActionIds& i : kIds)
        if (id == i.event_id)
            return i.action;
    return std::nullopt;
}
