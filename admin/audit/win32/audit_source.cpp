/*
 * Registers and removes the source under kAuditEventSource, the same name the events are written
 * with and matched by.
 */
#include "admin/audit/audit_source.h"

#include "admin/audit/audit_ids.h"
#include "platform/win32/event_log.h"
#include "platform/win32/wide.h"

bool audit_register_source(const std::string& message_file) {
    return platform_register_event_source(kAuditEventSource, platform_wide(message_file));
}

bool audit_unregister_source() {
    return platform_unregister_event_source(kAuditEventSource);
}
