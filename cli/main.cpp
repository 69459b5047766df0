// voralic: the license server pages of the VORA License Manager on the command line.
#include "build_info.h"
#include "cli/help_texts.h"
#include "cli/output.h"

#include <iostream>

namespace {

// Sends a parse error through the same writer as a command's outcome, so with --json standard
// output still carries a document holding the error and the exit code.
int usage_error(const std::string& error, bool json) {
    CommandOutcome out;
    out.failure = ServerMessage{"USAGE ERROR", {error, "Try 'voralic --help'."}};
    out.exit_code = kExitUsage;
    write_outcome(out, json, std::cout, std::cerr);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::string error;
    std::optional<CliOptions> options = parse_cli(args, &error);
    if (!options) {
        // No CliOptions exist after a failed parse, so the raw arguments are searched to decide
        // the output format; --json counts wherever it stands.
        bool json = false;
        for (const std::string& a : args)
            json = json || a == "--json";
        return usage_error(error, json);
    }
    if (options->help) {
        if (options->command.empty()) {
            std::cout << main_help();
            return kExitOk;
        }
        // With help set, parse_cli returns before checking the command name, so the check is made
        // here.
        if (!is_command(options->command))
            return usage_error("unknown command " + options->command, options->json);
        std::cout << command_help(options->command);
        return kExitOk;
    }
    if (options->version) {
        std::cout << "voralic " << kBuildVersion << " (" << kBuildDate << ")\n";
        return kExitOk;
    }
    CommandOutcome out = run_command(*options, argv[0]);
    write_outcome(out, options->json, std::cout, std::cerr);
    return out.exit_code;
}
