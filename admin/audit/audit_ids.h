// The fixed identities of each kind of action: its journal MESSAGE_ID (made once with
// `systemd-id128 new`; a reader such as `journalctl MESSAGE_ID=...` finds the records by it)
// and its event id in the Windows event log. Never change one: old records keep theirs.
#pragma once

#include "admin/audit/audit_record.h"

#include <optional>
#include <string_view>

// 32 lowercase hex digits.
const char* audit_message_id(AuditAction action);
std::optional<AuditAction> audit_action_of_message_id(std::string_view id);

// The event id, 1 to kAuditActionCount.
unsigned audit_event_id(AuditAction action);
std::optional<AuditAction> audit_action_of_event_id(unsigned id);

// The name of the records' writer: the journal's SYSLOG_IDENTIFIER, the event log's source.
inline constexpr char kAuditIdentifier[] = "vora-license-manager";
inline constexpr wchar_t kAuditEventSource[] = L"VORA License Manager";
