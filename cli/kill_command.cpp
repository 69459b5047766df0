// Ending jobs, each on a connection of its own as the page does.
#include "admin/servers/job_end.h"
#include "cli/commands.h"

namespace {

using Json = nlohmann::ordered_json;

ExitCode kill_exit_code(EndJobResult result) {
    switch (result) {
    case kEndJobNotFound:
    case kEndJobDenied:
    case kEndJobNoKey:
        return kExitKillRefused;
    default:
        return kExitRequestFailed;
    }
}

Json message_json(const ServerMessage& m) {
    return {{"title", m.title}, {"lines", m.lines}};
}

} // namespace

void run_kill(const CliOptions& options, const std::string& server, CommandOutcome& out) {
    // Every name is checked before any job is ended.
    std::vector<JobRef> jobs;
    for (const std::string& arg : options.args) {
        std::optional<JobRef> job = ParseJobLine(arg);
        if (!job) {
            ServerMessage m = NotALicenseMessage();
            m.lines.push_back(arg);
            fail(out, m, kExitUsage);
            return;
        }
        jobs.push_back(*job);
    }
    Json results = Json::array();
    std::optional<ServerMessage> first_failure;
    int first_code = kExitOk;
    for (const JobRef& job : jobs) {
        const std::string name = std::to_string(job.pid) + "@" + job.host;
        JobEndResult ended = EndServerJob(server, job, options.face);
        if (!ended.reached) {
            if (ended.failure)
                fail(out, *ended.failure, kExitNoServer);
            break;
        }
        const auto result = static_cast<EndJobResult>(ended.outcome.code);
        const std::optional<ServerMessage>& error = ended.failure;
        // The JSON gives the result's number, which scripts read.
        Json entry = {{"pid", job.pid},
                      {"host", job.host},
                      {"result", static_cast<int>(result)},
                      {"ended", !error}};
        if (error) {
            entry["error"] = message_json(*error);
            if (!first_failure) {
                first_failure = error;
                first_code = kill_exit_code(result);
            }
            // Every refusal is reported, not only the one that decides the exit code.
            out.lines.push_back(name + ": " + error->lines[0]);
        } else {
            out.lines.push_back(name + ": ended");
        }
        results.push_back(std::move(entry));
    }
    out.data["results"] = std::move(results);
    if (!out.failure && first_failure)
        fail(out, *first_failure, first_code);
}
