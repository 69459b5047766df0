// A stand-in service for the service tests: tells systemd it is ready, then waits for SIGTERM.
//   VORA_FAKE_READY_DELAY_MS=N  report ready only after N milliseconds
//   VORA_FAKE_EXIT_AT_ONCE=1    exit with status 3 before reporting anything
#include <systemd/sd-daemon.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

namespace {

long env_number(const char* name) {
    const char* value = getenv(name);
    return value ? strtol(value, nullptr, 10) : 0;
}

// Waits up to ms milliseconds (forever when negative); true when SIGTERM came.
bool wait_for_term(const sigset_t& set, long ms) {
    if (ms < 0) {
        int sig = 0;
        return sigwait(&set, &sig) == 0;
    }
    timespec limit{ms / 1000, (ms % 1000) * 1000000L};
    return sigtimedwait(&set, nullptr, &limit) == SIGTERM;
}

} // namespace

int main() {
    if (env_number("VORA_FAKE_EXIT_AT_ONCE"))
        return 3;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    long delay = env_number("VORA_FAKE_READY_DELAY_MS");
    if (delay > 0 && wait_for_term(set, delay))
        return 0;
    sd_notify(0, "READY=1");
    wait_for_term(set, -1);
    sd_notify(0, "STOPPING=1");
    return 0;
}
