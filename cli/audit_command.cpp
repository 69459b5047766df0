// `voralic audit`: the audit records of the administrators' changes, oldest first, from the
// journal (the event log on Windows), with who made each change as the log vouches for it.
#include "admin/audit/audit_bounds.h"
#include "admin/audit/audit_read.h"
#include "cli/commands.h"
#include "cli/since_time.h"
#include "platform/user_name.h"

#include <ctime>

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

// Microseconds since the clock's epoch; finer digits are cut off, not rounded.
int64_t usec(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// One record for the JSON document. An account name, pid or process that is not known becomes null
// instead of being left out, so the records share the same keys. The user stays a string even when
// it is empty.
Json entry_json(const AuditEntry& e) {
    Json j = {{"time", time_text(e.time, true)},
              {"time_usec", usec(e.time)},
              {"action", audit_action_name(e.record.action)},
              {"target", e.record.target},
              {"result", audit_result_name(e.record.result)},
              {"result_code", e.record.result_code},
              {"face", audit_face_name(e.record.face)},
              {"detail", e.record.detail},
              {"user", e.user}};
    const std::string name = platform_account_name(e.user);
    j["user_name"] = name.empty() ? Json() : Json(name);
    j["pid"] = e.pid ? Json(e.pid) : Json();
    j["process"] = e.command.empty() ? Json() : Json(e.command);
    return j;
}

// "2024-05-01 12:00:00  user 1000 voralic[4321]  end-job 27001@srv 1234@host: done (0) ..."
std::string entry_line(const AuditEntry& e) {
    // Unknown parts shorten the text: no user gives "user ?", and a pid without a command gives
    // "user 1000[4321]".
    std::string who = "user " + (e.user.empty() ? std::string("?") : e.user);
    if (!e.command.empty())
        who += " " + e.command;
    if (e.pid)
        who += "[" + std::to_string(e.pid) + "]";
    return time_text(e.time, false) + "  " + who + "  " + audit_message(e.record);
}

// The platform's wording is fixed at compile time, and the status picks the sentence: no access
// also names who may read the log, no log says there is none, and any other status counts as a
// failed read. The reading's own error text, if there is one, comes last.
ServerMessage unreadable(const AuditReading& r) {
#ifdef _WIN32
    const char* log = "the Application event log";
    const char* none = "The Application event log cannot be opened here.";
    const char* readers = "An administrator may read it.";
#else
    const char* log = "the system journal";
    const char* none = "There is no systemd journal here to hold the audit records.";
    const char* readers = "Root and the members of the groups systemd-journal and adm may read it.";
#endif
    ServerMessage m{"AUDIT RECORDS UNREADABLE", {}};
    if (r.status == AuditReadStatus::NoAccess)
        m.lines = {std::string("You may not read ") + log + ", which holds the audit records.",
                   readers};
    else if (r.status == AuditReadStatus::NoLog)
        m.lines = {none};
    else
        m.lines = {std::string("Reading ") + log + " failed."};
    if (!r.error.empty())
        m.lines.push_back(r.error);
    return m;
}

// What the reader should know about the records shown: printed before them, and in the JSON
// document as "notes".
void add_notes(const AuditReading& r, CommandOutcome& out) {
    std::vector<std::string> notes;
    if (r.own_only)
        notes.push_back("Only your own records: the journal of the system and of other "
                        "users is not readable for you.");
    if (r.truncated)
        notes.push_back("Only the newest " + std::to_string(kMaxAuditReadRecords) +
                        " records; --since TIME shows older ones.");
    // Finding no records is a note and not a failure, so the command goes on and gives an empty
    // list.
    if (r.entries.empty())
        notes.push_back("No audit records.");
    out.lines.insert(out.lines.end(), notes.begin(), notes.end());
    // With nothing to say this is an empty array, so readers of the document find the key after
    // each successful reading.
    out.data["notes"] = notes;
}

} // namespace

void run_audit(const CliOptions& options, CommandOutcome& out) {
    // Without --since the reading starts at the clock's epoch, while the document says null
    // instead of showing that date as if it had been asked for.
    const Clock::time_point since = options.since.value_or(Clock::time_point());
    out.data["since"] = options.since ? Json(time_text(since, true)) : Json();
    AuditReading reading = audit_read(since, kMaxAuditReadRecords);
    if (reading.status != AuditReadStatus::Ok) {
        // The document then holds "since" but no records, notes or flags.
        fail(out, unreadable(reading), kExitAuditUnreadable);
        return;
    }
    Json records = Json::array();
    // Must precede the loop: lines are appended in order, and the notes belong before the records.
    add_notes(reading, out);
    for (const AuditEntry& e : reading.entries) {
        records.push_back(entry_json(e));
        out.lines.push_back(entry_line(e));
    }
    out.data["records"] = std::move(records);
    out.data["truncated"] = reading.truncated;
    out.data["own_only"] = reading.own_only;
}
