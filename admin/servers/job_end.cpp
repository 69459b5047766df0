/*
 * Ends one job on a server: opens the connection, sends the request, maps the reply to an outcome
 * and audits it, also when the server could not be opened.
 */
#include "admin/servers/job_end.h"

namespace {

AuditResult end_job_result(EndJobResult result) {
    switch (result) {
    case kEndJobDone:
        return AuditResult::Done;
    case kEndJobNotFound:
    case kEndJobDenied:
    case kEndJobNoKey:
        return AuditResult::Refused;
    // Any code not listed above counts as a failure, not as a refusal.
    default:
        return AuditResult::Failed;
    }
}

JobEndResult ask_server(Connection* conn, const JobRef& job) {
    JobEndResult r;
    r.reached = true;
    // No user name: the server is told the login name of whoever runs this program.
    const EndJobResult result = end_job(conn, nullptr, job.pid, job.host.c_str());
    r.failure = KillErrorMessage(result);
    // The raw reply code is kept beside the mapped result; the title stays empty when there is no
    // failure message.
    r.outcome = {end_job_result(result), static_cast<int>(result),
                 r.failure ? r.failure->title : std::string()};
    return r;
}

} // namespace

JobEndResult EndServerJob(const std::string& server, const JobRef& job, AuditFace face,
                          std::optional<RequestClock::time_point> until) {
    JobEndResult r;
    OpenedServer opened = OpenServerText(server, until);
    if (opened.conn) {
        r = ask_server(opened.conn, job);
    } else {
        r.failure = opened.failure;
        r.outcome = action_failed(r.failure ? r.failure->title : std::string());
    }
    // Both branches end here; server "s1", pid 42 and host "pc7" give the target "s1 42@pc7".
    audit_outcome(AuditAction::EndJob, server + " " + std::to_string(job.pid) + "@" + job.host,
                  r.outcome, face);
    return r;
}
