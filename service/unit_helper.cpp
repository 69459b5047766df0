#include "service/unit_helper.h"

#include "platform/last_error.h"
#include "platform/self_path.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// pkexec's exit statuses when it ran nothing.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecRefused = 127;

std::string read_all(int fd) {
    std::string text;
    char buf[1024];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

// The child's words on one line, as a message box shows an error.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

int spawn_with_output(std::vector<std::string> args, int* status, std::string* output) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = -1;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (err == 0)
        *output = read_all(out[0]);
    close(out[0]);
    while (err == 0 && waitpid(pid, status, 0) < 0)
        if (errno != EINTR)
            err = errno;
    return err;
}

} // namespace

std::string unit_helper_path() {
    std::string self = platform_executable_path();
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
    std::vector<std::string> argv{"pkexec", helper};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = 0;
    std::string output;
    if (int err = spawn_with_output(argv, &status, &output)) {
        platform_set_error(err, "Cannot run pkexec: " + platform_error_text(err));
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    int code = WIFEXITED(status) && (WEXITSTATUS(status) == kPkexecDismissed ||
                                     WEXITSTATUS(status) == kPkexecRefused)
                   ? EACCES
                   : EPERM;
    output = one_line(output);
    platform_set_error(code, output.empty() ? "The administrator's authorization failed" : output);
    return false;
}
