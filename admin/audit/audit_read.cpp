// The journal's side: sd-journal's reading interface, matched on our MESSAGE_IDs (several
// matches of one field are alternatives), read from the newest entry back.
#include "admin/audit/audit_read.h"

#include "admin/audit/audit_bounds.h"
#include "admin/audit/audit_ids.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Journal = std::unique_ptr<sd_journal, decltype(&sd_journal_close)>;

// The journal files of this machine's journals, volatile and persistent.
struct JournalFiles {
    bool any = false;
    // Once set it stays set: a single unreadable file is enough for audit_read to report own_only.
    bool unreadable = false; // one this user may not read
};

// Looks at the files on disk apart from sd-journal, so that audit_read can tell a missing journal
// from one it may not open. A root that does not exist sets its error code and yields no entries.
JournalFiles scan_journal_files() {
    JournalFiles files;
    for (const char* root : {"/run/log/journal", "/var/log/journal"}) {
        std::error_code ec;
        for (const fs::directory_entry& machine : fs::directory_iterator(root, ec)) {
            std::error_code inner;
            for (const fs::directory_entry& file : fs::directory_iterator(machine.path(), inner)) {
                if (file.path().extension() != ".journal")
                    continue;
                files.any = true;
                // AT_EACCESS asks for the effective user, whose rights decide what opening the
                // journal can read.
                files.unreadable = files.unreadable ||
                                   faccessat(AT_FDCWD, file.path().c_str(), R_OK, AT_EACCESS) != 0;
            }
        }
    }
    return files;
}

// The value of one field of the current entry, nothing when the entry lacks it. It is copied,
// because sd-journal's data holds only until the next call on the journal.
std::optional<std::string> field(sd_journal* j, const char* name) {
    const void* data = nullptr;
    size_t length = 0;
    if (sd_journal_get_data(j, name, &data, &length) < 0)
        return std::nullopt;
    // The data comes back with its name: "VORA_RESULT=done" is 16 bytes and the prefix 12, which
    // leaves the 4 of "done".
    const size_t prefix = strlen(name) + 1; // "NAME="
    if (length < prefix)
        return std::nullopt;
    return std::string(static_cast<const char*>(data) + prefix, length - prefix);
}

// A missing field, or one that does not start with a number, gives 0.
template <typename Number> Number number(const std::optional<std::string>& text) {
    Number n = 0;
    if (text)
        std::from_chars(text->data(), text->data() + text->size(), n);
    return n;
}

// The entry as a record; nothing when it is not one of ours (a hand-made entry with our
// MESSAGE_ID but without our fields).
std::optional<AuditEntry> read_entry(sd_journal* j, uint64_t usec) {
    std::optional<std::string> id = field(j, "MESSAGE_ID");
    std::optional<AuditAction> action = id ? audit_action_of_message_id(*id) : std::nullopt;
    std::optional<std::string> result = field(j, "VORA_RESULT");
    std::optional<std::string> face = field(j, "VORA_FACE");
    // Action, result and face have no neutral value to fall back on, so an entry without a known
    // one is dropped. The other fields default to empty or 0.
    if (!action || !result || !face || !audit_result_named(*result) || !audit_face_named(*face))
        return std::nullopt;
    AuditEntry e;
    e.record.action = *action;
    e.record.target = field(j, "VORA_TARGET").value_or("");
    e.record.result = *audit_result_named(*result);
    e.record.result_code = number<int>(field(j, "VORA_RESULT_CODE"));
    e.record.face = *audit_face_named(*face);
    e.record.detail = field(j, "VORA_DETAIL").value_or("");
    // A writer of its own could have sent anything: keep to what ours would have written.
    e.record = audit_cleaned(e.record);
    e.time = std::chrono::system_clock::time_point(std::chrono::microseconds(usec));
    // Names with a leading underscore are added by journald itself and cannot be set by the
    // sender, unlike the VORA_ fields above.
    e.user = field(j, "_UID").value_or("");
    e.pid = number<int64_t>(field(j, "_PID"));
    e.command = field(j, "_COMM").value_or("");
    return e;
}

// A match that cannot be added ends the reading, since the records of that action would otherwise
// be missing without notice.
bool add_matches(sd_journal* j) {
    for (int a = 0; a < kAuditActionCount; ++a) {
        std::string match = std::string("MESSAGE_ID=") + audit_message_id(AuditAction(a));
        if (sd_journal_add_match(j, match.data(), match.size()) < 0)
            return false;
    }
    return true;
}

// From the newest matching entry back to `since`, at most `limit` of them.
void read_back(sd_journal* j, uint64_t since, size_t limit, AuditReading& out) {
    sd_journal_seek_tail(j);
    while (sd_journal_previous(j) > 0) {
        uint64_t usec = 0;
        // Entries come newest first, so the first one older than `since` ends the reading.
        if (sd_journal_get_realtime_usec(j, &usec) < 0 || usec < since)
            break;
        std::optional<AuditEntry> e = read_entry(j, usec);
        if (!e)
            continue;
        // Tested only once a further valid record is in hand: with a limit of 2, a third record
        // sets truncated, while exactly two leave it false. Entries that are not ours never count.
        if (out.entries.size() == limit) {
            out.truncated = true;
            break;
        }
        out.entries.push_back(std::move(*e));
    }
    // Collected newest first; callers get them oldest first.
    std::reverse(out.entries.begin(), out.entries.end());
}

// Takes a negative errno, as the sd-journal calls return it.
void fail(AuditReading& out, int rc) {
    out.status = AuditReadStatus::Failed;
    out.error = strerror(-rc);
}

} // namespace

AuditReading audit_read(std::chrono::system_clock::time_point since, size_t limit) {
    AuditReading out;
    sd_journal* opened = nullptr;
    int rc = sd_journal_open(&opened, SD_JOURNAL_LOCAL_ONLY);
    if (rc < 0) {
        fail(out, rc);
        return out;
    }
    Journal j(opened, sd_journal_close);
    const JournalFiles files = scan_journal_files();
    // No journal file could be opened. Files seen on disk then mean that access is lacking; none
    // at all means that there is no log.
    if (sd_journal_has_runtime_files(j.get()) <= 0 &&
        sd_journal_has_persistent_files(j.get()) <= 0) {
        out.status = files.any ? AuditReadStatus::NoAccess : AuditReadStatus::NoLog;
        return out;
    }
    out.own_only = files.unreadable;
    if (!add_matches(j.get())) {
        fail(out, -EINVAL);
        return out;
    }
    const auto usec =
        std::chrono::duration_cast<std::chrono::microseconds>(since.time_since_epoch());
    // A time before 1970 is raised to 0 first: cast to unsigned, a negative count would become a
    // huge one and shut out every entry.
    read_back(j.get(), static_cast<uint64_t>(std::max<int64_t>(usec.count(), 0)),
              std::min(limit, kMaxAuditReadRecords), out);
    return out;
}
