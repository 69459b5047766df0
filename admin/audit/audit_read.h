// Reading the audit records back: on Linux from the systemd journal (the entries with one of
// our MESSAGE_IDs), on Windows from the Application event log (the events of our source).
#pragma once

#include "admin/audit/audit_record.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct AuditEntry {
    AuditRecord record;
    std::chrono::system_clock::time_point time; // when the journal or event log took it
    // Who wrote it, as the journal or the event log vouches for it: the uid ("1000") on Linux,
    // the account's SID on Windows; empty where neither says.
    std::string user;
    int64_t pid = 0;     // the writing process, 0 where unknown (the event log keeps none)
    std::string command; // its command name (_COMM), empty where unknown
};

enum class AuditReadStatus {
    Ok,
    NoLog,    // there is no journal or event log here
    NoAccess, // there is one, but this user may not read it
    Failed,   // reading it failed; `error` says how
};

struct AuditReading {
    AuditReadStatus status = AuditReadStatus::Ok;
    std::vector<AuditEntry> entries; // oldest first
    bool truncated = false;          // older records matched than `limit` let in
    // Only this user's own records could be read (a user outside the journal's readers with
    // a journal of their own).
    bool own_only = false;
    std::string error;
};

// The records since `since`, the newest `limit` of them (at most kMaxAuditReadRecords).
AuditReading audit_read(std::chrono::system_clock::time_point since, size_t limit);
