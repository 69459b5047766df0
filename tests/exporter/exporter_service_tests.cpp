// The exporter as a Windows service of Wine's service manager (under scripts/test-windows):
// installed from a folder with a blank with its flags, started, scraped on loopback against
// RAVODU.EXE, stopped while a scrape waits on a silent server, and removed again.
#include "exporter/service_install.h"
#include "exporter_process.h"
#include "fake_peer.h"
#include "loopback_port.h"
#include "platform/win32/wide.h"
#include "ravodu_process.h"
#include "run_program.h"
#include "service/service_control.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <windows.h>

#include <filesystem>
#include <future>

namespace fs = std::filesystem;

namespace {

const char* kData = "VERSION: 1.30 service test\n"
                    "VENDOR: tess | Nord | tess.lic\n"
                    "PRODUCT: tess | cad | permanent | CAD modeller\n"
                    "RUN: ann | ws-1 | 100 | cad | Mon Jan  5 09:07\n";

const std::string kName = platform_utf8(kExporterServiceName);

struct Answer {
    int status = 0;
    std::string body;
};

Answer get(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto res = client.Get(path);
    return res ? Answer{res->status, res->body} : Answer{};
}

bool has(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

// The service's command line and account as the manager keeps them.
std::pair<std::string, std::string> registered() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, kExporterServiceName, SERVICE_QUERY_CONFIG);
    std::pair<std::string, std::string> got;
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<char> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (QueryServiceConfigW(service, config, static_cast<DWORD>(buffer.size()), &needed))
        got = {platform_utf8(config->lpBinaryPathName),
               config->lpServiceStartName ? platform_utf8(config->lpServiceStartName) : ""};
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return got;
}

bool source_registered() {
    HKEY key = nullptr;
    std::wstring path =
        std::wstring(L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\") +
        kExporterEventSource;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

struct ExporterService : ::testing::Test {
    fs::path root;
    std::string exe; // under a folder with a blank, as "C:\Program Files\..." is
    RavoduProcess server;
    int port = 0;

    void SetUp() override {
        // A run that crashed may have left the service behind.
        ServiceStop(kName);
        ServiceUninstall(kName);
        root = MakeTempFolder("vora-exporter-service-");
        fs::create_directories(root / "Program Files" / "VORA");
        exe = (root / "Program Files" / "VORA" / "vora_license_exporter.exe").string();
        fs::copy_file(VORA_EXPORTER_EXE, exe);
        port = FreeLoopbackPort();
        ASSERT_TRUE(server.start(kData));
    }
    void TearDown() override {
        ServiceStop(kName);
        ServiceUninstall(kName);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::string server_text() const { return std::to_string(server.port) + "@127.0.0.1"; }

    struct Run {
        int exit_status;
        std::string output;
    };
    Run exporter(std::vector<std::string> args) {
        args.insert(args.begin(), exe);
        Run run{};
        run.exit_status = RunProgram(args, run.output);
        return run;
    }

    Run install(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{
            "--install-service", "--web.listen-address=127.0.0.1:" + std::to_string(port),
            "--server",          server_text(),
            "--scrape.timeout",  "3s"};
        args.insert(args.end(), more.begin(), more.end());
        return exporter(args);
    }
};

TEST_F(ExporterService, InstalledWithItsFlagsServesAndIsRemoved) {
    Run installed = install({"--probe.allow", "127.0.0.1:*"});
    ASSERT_EQ(installed.exit_status, 0) << installed.output;
    auto [command, account] = registered();
    EXPECT_EQ(command, '"' + exe + "\" --web.listen-address=127.0.0.1:" + std::to_string(port) +
                           " --server " + server_text() +
                           " --scrape.timeout 3s --probe.allow 127.0.0.1:*");
    EXPECT_EQ(account, "NT AUTHORITY\\LocalService");
    EXPECT_EQ(ServiceGetStartType(kName), kServiceStartAutomatic);
    EXPECT_TRUE(source_registered());
    EXPECT_EQ(install().exit_status, 1) << "a second installation is refused";

    ASSERT_EQ(ServiceStart(kName), kServiceStarted);
    EXPECT_EQ(ServiceQueryState(kName), kServiceStateRunning);
    Answer metrics = get(port, "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_TRUE(has(metrics.body, "vora_up{server=\"" + server_text() + "\"} 1")) << metrics.body;
    EXPECT_TRUE(has(metrics.body, "vora_jobs{server=\"" + server_text() +
                                      "\",product=\"cad\",state=\"running\"} 1"))
        << metrics.body;
    Answer probe = get(port, "/probe?target=" + server_text());
    EXPECT_EQ(probe.status, 200);
    EXPECT_TRUE(has(probe.body, "\nvora_up 1\n")) << probe.body;
    EXPECT_EQ(get(port, "/probe?target=1@127.0.0.2").status, 403);

    EXPECT_EQ(ServiceStop(kName), kServiceStopped);
    EXPECT_EQ(get(port, "/metrics").status, 0) << "stopped means no longer listening";
    Run removed = exporter({"--uninstall-service"});
    EXPECT_EQ(removed.exit_status, 0) << removed.output;
    EXPECT_EQ(ServiceQueryState(kName), kServiceStateNoService);
    EXPECT_FALSE(source_registered());
    EXPECT_EQ(exporter({"--uninstall-service"}).exit_status, 1) << "nothing left to remove";
}

TEST_F(ExporterService, StopsWhileAScrapeWaitsAndTheScrapeIsAnswered) {
    // A server that takes the exporter's request and never answers it.
    std::promise<void> asked;
    FakePeer silent([&](const std::vector<unsigned char>&) {
        asked.set_value();
        return std::vector<PeerStep>{{{}, std::chrono::seconds(60), true, false}};
    });
    std::string target = std::to_string(silent.port) + "@127.0.0.1";
    ASSERT_EQ(install({"--server", target}).exit_status, 0);
    ASSERT_EQ(ServiceStart(kName), kServiceStarted);
    auto scrape = std::async(std::launch::async, [&] { return get(port, "/metrics"); });
    ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The scrape waits on the silent server for its time-out; the stop waits for it, no longer
    // than the wait hint the service gave.
    EXPECT_EQ(ServiceStop(kName), kServiceStopped);
    Answer answered = scrape.get();
    EXPECT_EQ(answered.status, 200);
    EXPECT_TRUE(has(answered.body, "vora_up{server=\"" + target + "\"} 0")) << answered.body;
    EXPECT_TRUE(has(answered.body, "vora_up{server=\"" + server_text() + "\"} 1")) << answered.body;
}

TEST_F(ExporterService, UninstallStopsARunningService) {
    ASSERT_EQ(install().exit_status, 0);
    ASSERT_EQ(ServiceStart(kName), kServiceStarted);
    Run removed = exporter({"--uninstall-service"});
    EXPECT_EQ(removed.exit_status, 0) << removed.output;
    EXPECT_EQ(ServiceQueryState(kName), kServiceStateNoService);
    EXPECT_EQ(get(port, "/metrics").status, 0);
}

TEST_F(ExporterService, ServiceThatCannotListenDoesNotStart) {
    // Another program holds the port: the exporter fails before it is running.
    FakePeer holder(std::vector<PeerStep>{});
    port = holder.port;
    ASSERT_EQ(install().exit_status, 0);
    EXPECT_LT(ServiceStart(kName), 0);
    EXPECT_EQ(ServiceQueryState(kName), kServiceStateStopped);
}

TEST_F(ExporterService, BadFlagsAreRefusedBeforeInstalling) {
    Run refused = exporter({"--install-service", "--scrape.timeout", "never"});
    EXPECT_EQ(refused.exit_status, 2) << refused.output;
    EXPECT_EQ(ServiceQueryState(kName), kServiceStateNoService);
}

} // namespace
