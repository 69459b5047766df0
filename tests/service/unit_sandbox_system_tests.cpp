// The license service's sandbox on a booted system manager, in the container that
// scripts/with-system-systemd boots. From outside: the server reads its license, answers on its
// port and writes its log for its user and group only, and systemd scores the unit at most 1.5.
// From inside: a program run under the same sandbox in place of the server can reach neither
// the system's /dev/shm, nor the system bus, nor a port of another kind.
#include "booted_system.h"
#include "file_text.h"
#include "loopback_port.h"
#include "platform/last_error.h"
#include "private_systemd.h"
#include "service/service_control.h"
#include "service/systemd_unit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kMostExposure = 1.5;

using UnitSandbox = BootedSystem;

TEST_F(UnitSandbox, TheServerAnswersAndKeepsItsLogFromOtherUsers) {
    ASSERT_EQ(ServiceInstallPath(name, service_exe), kServiceInstalled)
        << platform_last_error_text();
    ASSERT_EQ(ServiceStart(name), kServiceStarted) << platform_last_error_text();
    EXPECT_TRUE(ServerAnswers(port)) << "it read its port from server_data";
    struct stat log {};
    ASSERT_EQ(stat((install_dir / "ravodu.log").c_str(), &log), 0) << "it writes its log";
    EXPECT_EQ(log.st_mode & 0007, 0u)
        << "ravodu.log has mode 0" << std::oct << (log.st_mode & 07777);
    double score = SecurityExposure("'" + unit + "'");
    EXPECT_GE(score, 0) << "no score";
    EXPECT_LE(score, kMostExposure);
    RecordProperty("exposure", std::to_string(score));
}

// The line of `text` that starts with `key`, replaced by `line`.
void replace_line(std::string& text, const std::string& key, const std::string& line) {
    size_t at = text.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, line);
}

// The service's unit with `command` in place of the server, run to its end; the unit stays
// active until this ends.
struct SandboxedProgram {
    const fs::path unit_file = "/run/systemd/system/vora-sandbox-probe.service";
    std::string journal;

    bool run(std::string unit_text, const std::string& command) {
        // Active until stopped: RemoveIPC= clears the user's files in /dev/shm at the stop.
        replace_line(unit_text, "Type=", "Type=oneshot\nRemainAfterExit=yes");
        replace_line(unit_text, "ExecStart=", "ExecStart=" + command);
        WriteFile(unit_file, unit_text);
        bool ok = std::system("systemctl daemon-reload && "
                              "systemctl start vora-sandbox-probe.service") == 0;
        journal = FirstOutputLine("journalctl -u vora-sandbox-probe.service -n 5 --no-pager "
                                  "| tr '\\n' ' '");
        return ok;
    }
    ~SandboxedProgram() {
        std::system("systemctl stop vora-sandbox-probe.service");
        fs::remove(unit_file);
        std::system("systemctl daemon-reload");
    }
};

TEST_F(UnitSandbox, AProgramInTheSandboxFindsTheWaysOutClosed) {
    std::optional<std::string> text = unit_file_text(name, service_exe, false);
    ASSERT_TRUE(text) << platform_last_error_text();
    const fs::path script = install_dir / "sandbox_probe.pl";
    fs::copy_file(VORA_SANDBOX_PROBE, script);
    const fs::path out = install_dir / "sandbox_probe.out";
    const std::string mark = "vora-sandbox-" + std::to_string(getpid());
    SandboxedProgram program;
    bool ran = program.run(*text, "/usr/bin/perl \"" + script.string() + "\" \"" + out.string() +
                                      "\" " + mark + " " + std::to_string(FreeLoopbackPort()));
    bool wrote_shm = fs::exists("/dev/shm/" + mark);
    fs::remove("/dev/shm/" + mark);
    ASSERT_TRUE(ran) << program.journal;
    std::string report = ReadFile(out);
    EXPECT_FALSE(wrote_shm) << "it wrote the system's /dev/shm";
    std::vector<std::string> expected = {
        "tcp-bind yes\n",      // a port as the server takes one
        "send-loopback yes\n", // this machine's clients
        "system-bus no: ",
    };
    // What this manager can enforce: Debian 12's systemd has no BPF framework.
    if (ManagerEnforcesSocketBind())
        expected.push_back("udp-bind no: Operation not permitted\n");
    else
        RecordProperty("udp-bind", "not enforced: systemd without its BPF framework");
    for (const std::string& line : expected)
        EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
}

} // namespace
