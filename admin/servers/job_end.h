// Ending a job that holds a license: the one way the window's "Delete Item", voralic kill and
// the web console do it, each writing its audit record.
#pragma once

#include "admin/audit/action_outcome.h"
#include "admin/servers/server_report.h"

#include <optional>
#include <string>

struct JobEndResult {
    ActionOutcome outcome; // code: the end_job result; 0 when no request was sent
    // The message box that ends it when the job was not ended: the server text's, or KILL ERROR.
    std::optional<ServerMessage> failure;
    bool reached = false; // whether the server was reached and asked at all
};

// Connects to the server text (by `until` at the latest, when given), asks it to end the job
// with the login name of whoever runs this program and the job-end key, and writes the audit
// record (target "SERVER PID@HOST"; never the key). The server's "not found" and "denied" and
// a missing key are refusals; a connection or exchange that fails is a failure.
JobEndResult EndServerJob(const std::string& server, const JobRef& job, AuditFace face,
                          std::optional<RequestClock::time_point> until = std::nullopt);
