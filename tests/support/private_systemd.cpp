/*
 * Most facts about systemd are read here as the first line of a shell command's output, and
 * settings for the service layer travel through environment variables. The launcher's data
 * directory is saved during static initialisation, so it can be given back after a harness has
 * changed it. The linger record is taken away and put back by one object's lifetime.
 */
#include "private_systemd.h"

#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <stdexcept>

#include <pwd.h>
#include <unistd.h>

namespace {

// Read before main, while the environment is still the launcher's.
const char* const launcherDataHome = [] {
    const char* dir = std::getenv("XDG_DATA_HOME");
    // Copied, because a later setenv of the same variable may invalidate the pointer getenv gave.
    return dir ? strdup(dir) : nullptr;
}();

} // namespace

std::filesystem::path ServiceScratchFolder(const std::string& prefix) {
    setenv("VORA_SERVICE_MANAGER", "user", 1);
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        throw std::runtime_error("the private instance gave no HOME");
    std::filesystem::path scratch = MakeTempFolder(prefix, home);
    std::filesystem::create_directories(scratch / "install");
    return scratch;
}

bool InPrivateSystemd() {
    return std::getenv("VORA_IN_PRIVATE_MOUNTS") != nullptr;
}

void RestoreLauncherDataHome() {
    if (launcherDataHome != nullptr)
        setenv("XDG_DATA_HOME", launcherDataHome, 1);
}

// The process id keeps concurrent test processes apart and the count keeps calls within one apart:
// prefix x in process 812 gives "x 812 1", then "x 812 2".
std::string UniqueServiceName(const std::string& prefix) {
    static int count = 0;
    return prefix + " " + std::to_string(getpid()) + " " + std::to_string(++count);
}

std::string FirstOutputLine(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "";
    // At most 511 bytes are taken, so a longer first line comes back cut.
    char buf[512] = {};
    std::string out = fgets(buf, sizeof buf, p) ? buf : "";
    pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

double SecurityExposure(const std::string& analyze_args) {
    std::string line = FirstOutputLine("systemd-analyze security --no-pager " + analyze_args +
                                       " 2>&1 | grep 'Overall exposure'");
    std::smatch m;
    // The number must follow a colon and a space and have a decimal part: ": 9.6 UNSAFE" gives
    // 9.6.
    if (!std::regex_search(line, m, std::regex(R"(: ([0-9]+\.[0-9]+))")))
        return -1;
    return std::stod(m[1]);
}

bool ManagerEnforcesSocketBind() {
    return FirstOutputLine("systemctl --version | grep -c -- '+BPF_FRAMEWORK'") == "1";
}

std::string UnitProperty(const std::string& unit, const std::string& property) {
    return FirstOutputLine("systemctl --user show -p " + property + " --value '" + unit + "'");
}

void AddServiceDropIn(const std::filesystem::path& dropInDir, const std::string& serviceLines) {
    std::filesystem::create_directories(dropInDir);
    // Appending keeps what earlier calls wrote; systemd merges the repeated [Service] headers.
    std::ofstream(dropInDir / "test.conf", std::ios::app) << "[Service]\n" << serviceLines;
}

namespace {

std::string linger_record() {
    const passwd* pw = getpwuid(getuid());
    return pw ? std::string("/var/lib/systemd/linger/") + pw->pw_name : "";
}

} // namespace

NoLingering::NoLingering() {
    // The instance is checked first, so outside it the machine's own record is never unlinked.
    removed = InPrivateSystemd() && unlink(linger_record().c_str()) == 0;
}

NoLingering::~NoLingering() {
    if (removed)
        std::ofstream{linger_record()};
}
