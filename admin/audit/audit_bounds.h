// The bounds of the audit records, shared by every face that writes or reads them.
#pragma once

#include <chrono>
#include <cstddef>

// A target: a path or a server with a job, far below what a path may be on either system.
constexpr size_t kMaxAuditTargetBytes = 1024;

// A detail: a message title, which is a few words.
constexpr size_t kMaxAuditDetailBytes = 200;

// The records one reading returns, the newest of those that match: a busy site's year of
// changes, and what one voralic run keeps within a few megabytes.
constexpr size_t kMaxAuditReadRecords = 10000;

// How long writing one record may wait for a journal that does not take it (stopped, or its
// queue full): the change it records has been made and must not wait longer for its record.
constexpr std::chrono::milliseconds kAuditWriteLimit{2000};
