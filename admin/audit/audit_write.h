// Writing an audit record: on Linux one structured entry of the systemd journal, on Windows one
// event of the Application event log under our source (audit_source.h).
//
// Every face calls it once per change when the change has ended, whatever its result: the
// window's pages, voralic's commands and, through voralic, the web console. It never blocks on
// nor fails the change it records.
#pragma once

#include "admin/audit/audit_record.h"

// Whether the record was handed to the journal or the event log; false when there is none
// (a journal that is not running, a namespace without its socket) or when the journal did not
// take it within kAuditWriteLimit (stopped, or its queue full), which the caller ignores.
// Target and detail are written as audit_cleaned makes them.
bool audit_write(const AuditRecord& record);
