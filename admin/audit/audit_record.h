// The audit record of an administrator's change: what was done, to what, with which result and
// from which face. Every change, from every face (the window's pages, voralic and the web
// console through voralic), writes one through audit_write (audit_write.h) when it has ended:
// ending a job, importing a license, installing, uninstalling, starting or stopping the
// service, a New Installation, an Upgrade and generating a license request. A record names its
// target and, at most, a message title; never a license's contents or the job-end key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class AuditAction {
    EndJob,
    LicenseImport,
    ServiceInstall,
    ServiceUninstall,
    ServiceStart,
    ServiceStop,
    NewInstallation,
    Upgrade,
    Request,
};
inline constexpr int kAuditActionCount = 9;

enum class AuditResult {
    Done,    // the change was made
    Refused, // someone refused it: the server, the service manager, polkit, the user's answer
    Failed,  // it was tried and did not come about
};

enum class AuditFace {
    Window,  // the desktop program
    Voralic, // the command line
    Web,     // the web console, which runs voralic
};

struct AuditRecord {
    AuditAction action = AuditAction::EndJob;
    // What the change was made to: "PORT@HOST PID@HOST" for a job, a path, a service's name.
    std::string target;
    AuditResult result = AuditResult::Done;
    int result_code = 0; // the operation's own result code
    AuditFace face = AuditFace::Window;
    std::string detail; // a message title, or nothing
};

// The names the records carry ("end-job", "done", "voralic", ...).
const char* audit_action_name(AuditAction action);
const char* audit_result_name(AuditResult result);
const char* audit_face_name(AuditFace face);

// The value a name stands for; nothing for a name no record carries.
std::optional<AuditAction> audit_action_named(std::string_view name);
std::optional<AuditResult> audit_result_named(std::string_view name);
std::optional<AuditFace> audit_face_named(std::string_view name);

// The record as it is written: target and detail as audit_field_text makes them.
AuditRecord audit_cleaned(const AuditRecord& record);

// A text as a record field holds it: every control character (C0, DEL and C1, so a line feed
// cannot start a second field or line) becomes a space, a byte that is not UTF-8 a '?', and the
// text is cut to max_bytes at a character's boundary.
std::string audit_field_text(std::string_view text, size_t max_bytes);

// One line for people, e.g. "end-job 27001@srv 1234@host: refused (4) from voralic".
std::string audit_message(const AuditRecord& record);
