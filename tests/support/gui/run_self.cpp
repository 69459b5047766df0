/*
 * Starts the running executable again, with its own path as argv[0] and the caller's arguments
 * after it, waits for the result, and turns every outcome but an ordinary end in time into -1.
 */
#include "tests/support/gui/run_self.h"

#include "platform/run_program.h"
#include "platform/self_path.h"

int qzRunSelf(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& errPath, int timeoutMs) {
    ProgramRun run;
    run.argv = {platform_executable_path()};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env = env;
    run.out = ProgramSink::Discard;
    run.err = ProgramSink::File;
    run.err_path = errPath;
    run.timeout = std::chrono::milliseconds(timeoutMs);
    ProgramResult result = platform_run_program(run);
    return result.ended && !result.timed_out ? result.exit_status : -1;
}
