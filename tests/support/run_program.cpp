/*
 * Runs a program through the platform layer and hands back its output, even on failure.
 */
#include "run_program.h"

#include "platform/run_program.h"

int RunProgram(const std::vector<std::string>& argv, std::string& output) {
    ProgramRun run;
    run.argv = argv;
    ProgramResult result = platform_run_program(run);
    output = result.output;
    return result.started ? result.exit_status : -1;
}
