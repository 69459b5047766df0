// The event log's side: the Application log read from its newest event back, keeping the
// events of our source whose ids are ours.
#include "admin/audit/audit_read.h"

#include "admin/audit/audit_bounds.h"
#include "admin/audit/audit_ids.h"
#include "admin/audit/event_fields.h"
#include "platform/win32/event_user.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <optional>

namespace {

using Clock = std::chrono::system_clock;

// Collects the event's strings, which lie one after another from StringOffset, each ended by a
// NUL.
std::vector<std::string> insertion_strings(const EVENTLOGRECORD* e) {
    std::vector<std::string> strings;
    const auto* base = reinterpret_cast<const unsigned char*>(e);
    const auto* s = reinterpret_cast<const wchar_t*>(base + e->StringOffset);
    // The record's own length bounds the walk, so a wrong string count cannot lead into the next
    // record.
    const auto* end = reinterpret_cast<const wchar_t*>(base + e->Length);
    for (WORD i = 0; i < e->NumStrings && s < end; ++i) {
        const size_t n = wcsnlen(s, static_cast<size_t>(end - s));
        strings.push_back(platform_utf8(std::wstring_view(s, n)));
        s += n + 1;
    }
    return strings;
}

// The event as a record; nothing when it is not one of ours.
std::optional<AuditEntry> read_event(const EVENTLOGRECORD* e) {
    // The source's name follows directly after the fixed part of the record.
    const auto* source = reinterpret_cast<const wchar_t*>(e + 1);
    // The low 16 bits hold the event's code, the upper ones its severity and facility: 0x40000006
    // gives 6, ServiceStop.
    std::optional<AuditAction> action = audit_action_of_event_id(e->EventID & 0xffff);
    if (wcscmp(source, kAuditEventSource) != 0 || !action)
        return std::nullopt;
    std::optional<AuditRecord> record = event_record(*action, insertion_strings(e));
    if (!record)
        return std::nullopt;
    AuditEntry entry;
    entry.record = *record;
    entry.time = Clock::from_time_t(static_cast<time_t>(e->TimeGenerated));
    // An event without an account has a SID length of 0, and user stays empty.
    if (e->UserSidLength)
        entry.user = sid_text(reinterpret_cast<const unsigned char*>(e) + e->UserSidOffset);
    return entry;
}

// One buffer of events, newest first; false at the log's start or on a failure (`error`).
bool read_some(HANDLE log, std::vector<unsigned char>& buffer, DWORD& used, DWORD& error) {
    DWORD needed = 0;
    // A sequential read goes on from where the last one on this handle stopped, so each call
    // brings the next older events.
    const DWORD flags = EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ;
    while (!ReadEventLogW(log, flags, 0, buffer.data(), static_cast<DWORD>(buffer.size()), &used,
                          &needed)) {
        error = GetLastError();
        // Only a buffer that is too small is worth another try, and only if it will grow: when
        // 70000 bytes are needed, the 65536 become 70000. Otherwise the loop could repeat the same
        // call forever.
        if (error != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
            return false;
        buffer.resize(needed);
    }
    error = ERROR_SUCCESS;
    return true;
}

// Returns false when `since` or `limit` ended the reading.
bool take_events(const unsigned char* data, DWORD used, Clock::time_point since, size_t limit,
                 AuditReading& out) {
    for (DWORD at = 0; at + sizeof(EVENTLOGRECORD) <= used;) {
        const auto* e = reinterpret_cast<const EVENTLOGRECORD*>(data + at);
        // A length smaller than the header would stall or misplace the walk, and one beyond the
        // used bytes would read past them; the rest of the buffer is then left.
        if (e->Length < sizeof(EVENTLOGRECORD) || at + e->Length > used)
            break;
        // Moves on before the event is judged, because `continue` below skips events that are not
        // ours.
        at += e->Length;
        if (Clock::from_time_t(static_cast<time_t>(e->TimeGenerated)) < since)
            return false;
        std::optional<AuditEntry> entry = read_event(e);
        if (!entry)
            continue;
        if (out.entries.size() == limit) {
            out.truncated = true;
            return false;
        }
        out.entries.push_back(std::move(*entry));
    }
    return true;
}

// Any failure to open other than a denied one counts as having no log.
AuditReadStatus open_failure(DWORD error) {
    return error == ERROR_ACCESS_DENIED ? AuditReadStatus::NoAccess : AuditReadStatus::NoLog;
}

} // namespace

AuditReading audit_read(Clock::time_point since, size_t limit) {
    AuditReading out;
    HANDLE log = OpenEventLogW(nullptr, L"Application");
    if (!log) {
        out.status = open_failure(GetLastError());
        out.error = platform_win32_error_text(GetLastError());
        return out;
    }
    limit = std::min(limit, kMaxAuditReadRecords);
    std::vector<unsigned char> buffer(64 * 1024);
    DWORD used = 0;
    DWORD error = ERROR_SUCCESS;
    // The buffer is only examined after a successful read. When take_events ends the loop, error
    // is still ERROR_SUCCESS, so reaching `since` or `limit` is no failure.
    while (read_some(log, buffer, used, error) &&
           take_events(buffer.data(), used, since, limit, out))
        ;
    CloseEventLog(log);
    // ERROR_HANDLE_EOF is the normal end: the oldest event has been read.
    if (error != ERROR_SUCCESS && error != ERROR_HANDLE_EOF) {
        out.status =
            error == ERROR_ACCESS_DENIED ? AuditReadStatus::NoAccess : AuditReadStatus::Failed;
        out.error = platform_win32_error_text(error);
        // A reading that broke off midway returns no records, so a partial list cannot pass for
        // the whole.
        out.entries.clear();
        return out;
    }
    std::reverse(out.entries.begin(), out.entries.end());
    return out;
}
