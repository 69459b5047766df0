// The exporter under its own unit on a booted system manager, in the container that
// scripts/with-system-systemd boots: the unit as the package installs it, with the build's
// exporter. It serves /metrics and probes the server it was told of, refuses any other target,
// listens on no port its unit does not allow until a drop-in allows one, and systemd scores the
// unit at most 1.5.
#include "exporter_process.h"
#include "file_text.h"
#include "loopback_port.h"
#include "private_systemd.h"
#include "ravodu_process.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double kMostExposure = 1.5;
constexpr int kShippedPort = 9743;
const char kUnit[] = "vora-license-exporter.service";
const fs::path kUnitFile = fs::path("/run/systemd/system") / kUnit;
const fs::path kDropIn = "/run/systemd/system/vora-license-exporter.service.d/port.conf";
const fs::path kArgsFile = "/etc/default/vora-license-exporter";

const char* kData = "VERSION: 1.30 test\n"
                    "VENDOR: tess | Nord | tess.lic\n"
                    "PRODUCT: tess | cad | 31-dec-2026 | CAD modeller\n"
                    "RUN: ann | ws-1 | 100 | cad | Mon Jan  5 09:07\n";

struct Answer {
    int status = 0;
    std::string body;
};

Answer get(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20, 0);
    auto res = client.Get(path);
    return res ? Answer{res->status, res->body} : Answer{};
}

// Until the exporter answers on `port`, or 30 s.
bool answers(int port) {
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
        if (get(port, "/").status == 200)
            return true;
    return false;
}

std::string journal() {
    return FirstOutputLine(std::string("journalctl -u ") + kUnit +
                           " --no-pager -o cat | tr '\\n' ' '");
}

// Until the unit's journal holds `text`, or 30 s.
bool journal_says(const std::string& text) {
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
        if (journal().find(text) != std::string::npos)
            return true;
    return false;
}

int systemctl(const std::string& args) {
    return std::system(("systemctl " + args).c_str());
}

// Where the package installs the exporter, as its unit names it.
const char kShippedExe[] = "/usr/bin/vora_license_exporter";

class ExporterUnit : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!getenv("VORA_IN_BOOTED_SYSTEM"))
            GTEST_SKIP() << "run through scripts/with-system-systemd";
        std::string text = ReadFile(VORA_EXPORTER_UNIT);
        ASSERT_NE(text.find(std::string("ExecStart=") + kShippedExe + " "), std::string::npos);
        // The unit hides the home folders from its program (ProtectHome=yes), and a build folder
        // may lie in one: the program goes where the package puts it, in the throw-away system.
        fs::copy_file(VORA_EXPORTER_EXE, kShippedExe, fs::copy_options::overwrite_existing);
        WriteFile(kUnitFile, text);
        ASSERT_TRUE(server.start(kData));
        served = std::to_string(server.port) + "@127.0.0.1";
    }
    void TearDown() override {
        systemctl(std::string("stop ") + kUnit);
        fs::remove(kUnitFile);
        fs::remove(kShippedExe);
        fs::remove_all(kDropIn.parent_path());
        fs::remove(kArgsFile);
        systemctl("daemon-reload");
    }
    // (Re)starts the unit with these flags.
    void start(const std::string& args) {
        WriteFile(kArgsFile, "ARGS=--server " + served + " " + args + "\n");
        systemctl(std::string("stop ") + kUnit);
        ASSERT_EQ(systemctl(std::string("daemon-reload && systemctl reset-failed ") + kUnit +
                            " 2>/dev/null; systemctl start " + kUnit),
                  0);
    }
    RavoduProcess server;
    std::string served;
};

TEST_F(ExporterUnit, ServesAndProbesWhatItWasToldUnderItsUnit) {
    ASSERT_NO_FATAL_FAILURE(start(""));
    ASSERT_TRUE(answers(kShippedPort)) << journal();
    Answer metrics = get(kShippedPort, "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.body.find("vora_up{server=\"" + served + "\"} 1\n"), std::string::npos)
        << metrics.body;
    Answer probe =
        get(kShippedPort, "/probe?target=" + std::to_string(server.port) + "%40127.0.0.1");
    EXPECT_EQ(probe.status, 200);
    EXPECT_NE(probe.body.find("\nvora_up 1\n"), std::string::npos) << probe.body;
    EXPECT_EQ(get(kShippedPort, "/probe?target=22%40127.0.0.1").status, 403);
    double score = SecurityExposure(std::string("'") + kUnit + "'");
    EXPECT_GE(score, 0) << "no score";
    EXPECT_LE(score, kMostExposure);
    RecordProperty("exposure", std::to_string(score));
}

// Its unit lets it listen on its own port only: another one takes a drop-in, as its man page
// says. systemd enforces SocketBindAllow= only when built with its BPF framework (Debian 12's
// is not, and there the lines change nothing).
TEST_F(ExporterUnit, AnotherPortTakesADropIn) {
    if (!ManagerEnforcesSocketBind())
        GTEST_SKIP() << "this systemd is built without its BPF framework (-BPF_FRAMEWORK): "
                        "SocketBindAllow= and SocketBindDeny= are not enforced";
    int port = FreeLoopbackPort();
    std::string listen = "127.0.0.1:" + std::to_string(port);
    ASSERT_NO_FATAL_FAILURE(start("--web.listen-address=" + listen));
    EXPECT_TRUE(journal_says("cannot listen on " + listen)) << journal();
    WriteFile(kDropIn, "[Service]\nSocketBindAllow=tcp:" + std::to_string(port) + "\n");
    ASSERT_NO_FATAL_FAILURE(start("--web.listen-address=" + listen));
    ASSERT_TRUE(answers(port)) << journal();
    Answer metrics = get(port, "/metrics");
    EXPECT_NE(metrics.body.find("vora_up{server=\"" + served + "\"} 1\n"), std::string::npos)
        << metrics.body;
}

} // namespace
