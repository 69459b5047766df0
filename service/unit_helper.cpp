/*
 * Finds the helper program beside the running one and runs it through pkexec, turning the outcome
 * into true or a last error. A missing helper is reported before pkexec is started, so no password
 * is asked for in vain.
 */
#include "service/unit_helper.h"

#include "platform/last_error.h"
#include "platform/run_program.h"
#include "platform/self_path.h"

#include <cerrno>
#include <unistd.h>

namespace {

// pkexec's exit statuses when it ran nothing.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecRefused = 127;

// The child's words on one line, as a message box shows an error.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

std::string unit_helper_path() {
    std::string self = platform_executable_path();
    // Keeps everything through the last slash: "/opt/vora/admin" gives "/opt/vora/" plus the
    // helper's name.
    std::string path = self.substr(0, self.rfind('/') + 1) + kUnitHelperName;
    return !self.empty() && access(path.c_str(), X_OK) == 0 ? path : std::string();
}

bool run_unit_helper(const std::vector<std::string>& args) {
    std::string helper = unit_helper_path();
    if (helper.empty()) {
        platform_set_error(ENOENT, std::string("The program ") + kUnitHelperName +
                                       " that changes the service for the administrator is "
                                       "not installed beside this program");
        return false;
    }
    // The arguments stay separate strings, so a service name with blanks reaches the helper as one
    // argument.
    std::vector<std::string> argv{"pkexec", helper};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramRun run;
    run.argv = argv;
    ProgramResult ran = platform_run_program(run);
    if (!ran.started) {
        platform_set_error(ran.error, "Cannot run pkexec: " + platform_error_text(ran.error));
        return false;
    }
    if (ran.exit_status == 0)
        return true;
    // EACCES stands for a refused or dismissed authorization, EPERM for any other nonzero status,
    // such as 1 from a helper that refused the change. The program's own output becomes the
    // message when there is any.
    int code =
        ran.exit_status == kPkexecDismissed || ran.exit_status == kPkexecRefused ? EACCES : EPERM;
    std::string output = one_line(ran.output);
    platform_set_error(code, output.empty() ? "The administrator's authorization failed" : output);
    return false;
}
