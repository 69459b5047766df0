// A record's fields as the insertion strings of its Windows event, and back (plain text, so
// both systems build and test it).
#pragma once

#include "admin/audit/audit_record.h"

#include <optional>
#include <string>
#include <vector>

// The readable message, then action, target, result, result code, face and detail: %1 to %7
// of the event's message.
std::vector<std::string> event_strings(const AuditRecord& record);

// The record of an event of `action` with these strings; nothing when they are not ours.
std::optional<AuditRecord> event_record(AuditAction action,
                                        const std::vector<std::string>& strings);
