/*
 * Checks the service operations (install, uninstall, start, stop, state, start type, binary path)
 * against a simulated service manager, so no real service is touched and no real time passes.
 * sim_ops turns a SimManager into the ServiceOps that the operations take. A status query is
 * answered from the service's script, one entry for each query, and from its status once the
 * script is used up; waiting moves the simulated clock. The table of code cases checks one result
 * code per situation on a fresh manager, while the Sim tests also look at request counts, rights,
 * elapsed time and handles. The install folder test stands apart and uses real files.
 */
#include "service/service_algorithms.h"
#include "temp_folder.h"

#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "sim_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// The table helpers and the fixture register the service under this same name, so an operation
// called with it finds what a setup prepared.
const std::string name = "VORA License Manager";

// With checkpoint and hint left at 0, a pending state reports neither progress nor a wait time;
// the tests of the start wait pass both.
ServiceStatus status(uint32_t state, uint32_t checkpoint = 0, uint32_t wait_hint_ms = 0) {
    return ServiceStatus{state, checkpoint, wait_hint_ms};
}

// A query that succeeds and reports this status, for use in a script.
SimAnswer answer(uint32_t state, uint32_t checkpoint = 0, uint32_t wait_hint_ms = 0) {
    return SimAnswer{true, status(state, checkpoint, wait_hint_ms)};
}

// A query that fails; the status beside the false is only a filler.
const SimAnswer failed_query{false, {}};

// ops is built from sim, so sim must stay declared before it: members are initialised in the order
// of their declaration.
struct Sim : ::testing::Test {
    SimManager sim;
    ServiceOps ops = sim_ops(sim);

    // Registers the service, or resets its path and state when it is there already. The script and
    // the failure flags of an existing service stay as they were. The reference lets a test go on
    // to change the entry that the operations will see.
    SimService& installed(uint32_t state = SERVICE_STOPPED) {
        SimService& s = sim.services[name];
        s.binary_path = "/opt/vora/RAVODU.EXE";
        s.status = status(state);
        return s;
    }
    // Runs after each Sim test, so an operation that returns early without closing its manager or
    // service handle fails here even when its code was right.
    void TearDown() override { EXPECT_EQ(sim.open_handles, 0) << "a handle was left open"; }
};

// One operation in one situation, and the code it must give.
struct CodeCase {
    // The text also becomes the test's name, with other characters than letters and digits
    // replaced, so two entries must still differ after that.
    const char* what;
    std::function<void(SimManager&)> setup;
    // The operations return different result types; giving int here lets one table hold them all.
    std::function<int(const ServiceOps&)> operation;
    int expected;
};

// Sets the state only. Unlike Sim::installed it registers no binary path, which the code cases do
// not look at.
void install_as(SimManager& sim, uint32_t state) {
    sim.services[name].status = status(state);
}

// Returns a setup for the table. The state is captured by value because the setup runs long after
// this call has returned.
auto installed_in(uint32_t state) {
    return [state](SimManager& sim) { install_as(sim, state); };
}

// The service is made stopped first and changed afterwards, so a change may replace the state as
// well as set a script or a failure flag.
auto with_service(std::function<void(SimService&)> change) {
    return [change](SimManager& sim) {
        install_as(sim, SERVICE_STOPPED);
        change(sim.services[name]);
    };
}

// The service is installed all the same, so the expected code can only come from the manager that
// does not open, not from a missing service.
void no_manager(SimManager& sim) {
    install_as(sim, SERVICE_STOPPED);
    sim.fail_open_manager = true;
}

// Leaves the manager empty: a successful install starts from here, and so does each case of a
// missing service.
void nothing(SimManager&) {}

// This and the following wrappers fix the name and the other arguments, which leaves the single
// ServiceOps parameter that the tables call with.
ServiceInstallResult install(const ServiceOps& ops) {
    return service_install_path(ops, name, "/opt/vora/RAVODU.EXE");
}
ServiceUninstallResult uninstall(const ServiceOps& ops) {
    return service_uninstall(ops, name);
}
ServiceStartResult start(const ServiceOps& ops) {
    return service_start(ops, name, 0, nullptr);
}
ServiceStopResult stop(const ServiceOps& ops) {
    return service_stop(ops, name);
}
ServiceStateResult query_state(const ServiceOps& ops) {
    return service_query_state(ops, name);
}
ServiceStartTypeResult get_start_type(const ServiceOps& ops) {
    return service_get_start_type(ops, name);
}
// Returns the operation instead of running it, so a table entry can carry its own mode.
auto set_start_type(int mode) {
    return [mode](const ServiceOps& ops) { return service_set_start_type(ops, name, mode); };
}
ServiceChangeResult set_binary_path(const ServiceOps& ops) {
    return service_set_binary_path(ops, name, "/srv/RAVODU.EXE");
}
// Sets the type directly in the simulated service, so reading it is checked apart from
// service_set_start_type.
auto start_type_is(uint32_t type) {
    return with_service([type](SimService& s) { s.start_type = type; });
}

// The order within an operation shows in the codes: the manager is opened, then the service, then
// its status is read, and each failure has to stop at its own step. Where a script is shorter than
// the number of queries, the later ones see the status.
const CodeCase code_cases[] = {
    {"install", nothing, install, kServiceInstalled},
    {"install when installed", installed_in(SERVICE_STOPPED), install, kServiceAlreadyInstalled},
    {"install without manager", no_manager, install, kServiceInstallNoManager},
    {"install when create fails", [](SimManager& s) { s.fail_create = true; }, install,
     kServiceInstallFailed},
    {"uninstall stopped", installed_in(SERVICE_STOPPED), uninstall, kServiceUninstalled},
    {"uninstall without manager", no_manager, uninstall, kServiceUninstallNoManager},
    {"uninstall missing", nothing, uninstall, kServiceUninstallNoService},
    {"uninstall running", installed_in(SERVICE_RUNNING), uninstall, kServiceUninstallNotStopped},
    {"uninstall stop pending", installed_in(SERVICE_STOP_PENDING), uninstall,
     kServiceUninstallNotStopped},
    {"uninstall when delete fails", with_service([](SimService& s) { s.fail_delete = true; }),
     uninstall, kServiceUninstallFailed},
    {"start without manager", no_manager, start, kServiceStartNoManager},
    {"start missing", nothing, start, kServiceStartNoService},
    {"start, first query fails", with_service([](SimService& s) { s.script = {failed_query}; }),
     start, kServiceStartQueryFailed},
    {"start running", installed_in(SERVICE_RUNNING), start, kServiceAlreadyRunning},
    {"start, request fails", with_service([](SimService& s) { s.fail_start = true; }), start,
     kServiceStartRequestFailed},
    {"start, query after request fails", with_service([](SimService& s) {
         // The first answer lets the start request go out and the second fails the query after it.
         // Start has a separate code for that, while stop gives the same code for both of its
         // failed queries.
         s.script = {answer(SERVICE_STOPPED), failed_query};
     }),
     start, kServiceStartRequeryFailed},
    {"start, runs at once", with_service([](SimService& s) {
         // The first query sees a stopped service, so a start is sent; the next one finds the
         // script used up and reads running from the status.
         s.script = {answer(SERVICE_STOPPED)};
         s.status = status(SERVICE_RUNNING);
     }),
     start, kServiceStarted},
    {"start, stays stopped", installed_in(SERVICE_STOPPED), start, kServiceStartNotRunning},
    {"stop without manager", no_manager, stop, kServiceStopNoManager},
    {"stop missing", nothing, stop, kServiceStopNoService},
    {"stop, first query fails", with_service([](SimService& s) { s.script = {failed_query}; }),
     stop, kServiceStopQueryFailed},
    {"stop stopped", installed_in(SERVICE_STOPPED), stop, kServiceAlreadyStopped},
    {"stop, request fails", with_service([](SimService& s) {
         // The service has to be running, or stop would answer that it is already stopped and
         // never send the request that is to fail.
         s.status = status(SERVICE_RUNNING);
         s.fail_stop = true;
     }),
     stop, kServiceStopRequestFailed},
    {"stop, query after request fails", with_service([](SimService& s) {
         // The status behind the script says stopped, so a stop that tried again after the failed
         // query would give kServiceStopped and fail this case.
         s.script = {answer(SERVICE_RUNNING), failed_query};
         s.status = status(SERVICE_STOPPED);
     }),
     stop, kServiceStopQueryFailed},
    {"stop, stops at once", with_service([](SimService& s) {
         // Running for the first query only: the request is sent, and the query after it already
         // finds the service stopped.
         s.script = {answer(SERVICE_RUNNING)};
         s.status = status(SERVICE_STOPPED);
     }),
     stop, kServiceStopped},
    {"stop, stop pending then stopped", with_service([](SimService& s) {
         // The first query already finds a stop under way; the second pending answer makes the
         // operation wait before the status reports stopped.
         s.script = {answer(SERVICE_STOP_PENDING), answer(SERVICE_STOP_PENDING)};
         s.status = status(SERVICE_STOPPED);
     }),
     stop, kServiceStopped},
    {"query without manager", no_manager, query_state, kServiceStateNoManager},
    {"query missing", nothing, query_state, kServiceStateNoService},
    {"query fails", with_service([](SimService& s) { s.script = {failed_query}; }), query_state,
     kServiceStateQueryFailed},
    {"query paused", installed_in(SERVICE_PAUSED), query_state, kServiceStatePaused},
    {"start type automatic", start_type_is(SERVICE_AUTO_START), get_start_type,
     kServiceStartAutomatic},
    {"start type on demand", start_type_is(SERVICE_DEMAND_START), get_start_type,
     kServiceStartOnDemand},
    {"start type disabled", start_type_is(SERVICE_DISABLED), get_start_type, kServiceStartDisabled},
    {"start type other", start_type_is(SERVICE_START_OTHER), get_start_type,
     kServiceStartOtherType},
    {"start type without manager", no_manager, get_start_type, kServiceStartTypeNoManager},
    {"start type missing", nothing, get_start_type, kServiceStartTypeNoService},
    {"start type, probe fails", with_service([](SimService& s) { s.fail_probe = true; }),
     get_start_type, kServiceStartTypeProbeFailed},
    {"start type, query fails", with_service([](SimService& s) { s.fail_query_config = true; }),
     get_start_type, kServiceStartTypeQueryFailed},
    {"set start type", installed_in(SERVICE_STOPPED), set_start_type(kServiceStartDisabled),
     kServiceChanged},
    {"set start type without manager", no_manager, set_start_type(kServiceStartOnDemand),
     kServiceChangeNoManager},
    {"set start type missing", nothing, set_start_type(kServiceStartAutomatic),
     kServiceChangeNoService},
    {"set start type, change fails", with_service([](SimService& s) { s.fail_change = true; }),
     set_start_type(kServiceStartAutomatic), kServiceChangeFailed},
    {"set binary path", installed_in(SERVICE_STOPPED), set_binary_path, kServiceChanged},
    {"set binary path without manager", no_manager, set_binary_path, kServiceChangeNoManager},
    {"set binary path missing", nothing, set_binary_path, kServiceChangeNoService},
    {"set binary path, change fails", with_service([](SimService& s) { s.fail_change = true; }),
     set_binary_path, kServiceChangeFailed},
};

class Codes : public ::testing::TestWithParam<CodeCase> {};

// Each case has a manager of its own, so flags and scripts cannot reach the next one. The handle
// check covers the failure paths too, where a handle is most easily forgotten.
TEST_P(Codes, GivesItsCodeAndClosesEverything) {
    SimManager sim;
    GetParam().setup(sim);
    EXPECT_EQ(GetParam().operation(sim_ops(sim)), GetParam().expected);
    EXPECT_EQ(sim.open_handles, 0);
}

// ValuesIn reads code_cases while the program's globals are initialised, so the table must stay
// above this in the same file.
INSTANTIATE_TEST_SUITE_P(Service, Codes, ::testing::ValuesIn(code_cases), [](const auto& info) {
    std::string n;
    for (char c : std::string(info.param.what))
        n += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // GoogleTest accepts only letters, digits and underscores here: "start, runs at once" becomes
    // "start__runs_at_once". The cast is needed because isalnum is undefined for a negative char.
    return n;
});

// The code alone would not show a needless request, so the manager's count of them is checked as
// well.
TEST_F(Sim, StartOfARunningServiceSendsNoStart) {
    installed(SERVICE_RUNNING);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceAlreadyRunning);
    EXPECT_EQ(sim.start_requests, 0);
}

TEST_F(Sim, StopOfAStoppedServiceSendsNoStop) {
    installed(SERVICE_STOPPED);
    EXPECT_EQ(service_stop(ops, name), kServiceAlreadyStopped);
    EXPECT_EQ(sim.stop_requests, 0);
}

// Polls come every 250 ms. At 2000 ms the hint has been reached but not passed, so the wait goes
// on to the poll at 2250 ms and gives up there.
TEST_F(Sim, StartPendingWithoutProgressEndsAfterTheWaitHint) {
    SimService& s = installed();
    s.script = {answer(SERVICE_STOPPED)};
    s.status = status(SERVICE_START_PENDING, 0, 2000);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceStartNotRunning);
    EXPECT_EQ(sim.start_requests, 1);
    // The wait ends at the first poll past the hint, not later.
    EXPECT_GT(sim.clock, 2000u);
    EXPECT_LE(sim.clock, 2000u + service_poll_ms);
}

// The answer right after the request has checkpoint 1 at 0 ms, and checkpoint 20 follows at 4750
// ms. Each step starts the 1000 ms hint anew, so the wait lasts until running is seen at 5000 ms;
// counted from the request, it would have ended soon after 1000 ms.
TEST_F(Sim, GrowingCheckpointRestartsTheClock) {
    SimService& s = installed();
    s.script = {answer(SERVICE_STOPPED)};
    // Twenty polls (5 s) of progress against a 1 s hint, then running.
    for (uint32_t cp = 1; cp <= 20; ++cp)
        s.script.push_back(answer(SERVICE_START_PENDING, cp, 1000));
    s.status = status(SERVICE_RUNNING);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceStarted);
    EXPECT_GT(sim.clock, 4000u);
}

// Checkpoint 2 comes at 250 ms and stays. The hint is used up at 1250 ms but only passed at the
// next poll, so the wait ends at 1500 ms.
TEST_F(Sim, CheckpointThatStopsGrowingEndsOneHintAfterItsLastStep) {
    SimService& s = installed();
    s.script = {answer(SERVICE_STOPPED), answer(SERVICE_START_PENDING, 1, 1000),
                answer(SERVICE_START_PENDING, 2, 1000)};
    s.status = status(SERVICE_START_PENDING, 2, 1000);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceStartNotRunning);
    // The last growth was seen at 250 ms.
    EXPECT_GT(sim.clock, 1250u);
    EXPECT_LE(sim.clock, 1250u + service_poll_ms);
}

// Somebody else's start is already under way, so the operation joins the wait for it. Reaching
// running still counts as started, although no request of its own was sent.
TEST_F(Sim, StartOfAStartPendingServiceWaitsWithoutASecondStart) {
    SimService& s = installed();
    s.script = {answer(SERVICE_START_PENDING, 0, 3000), answer(SERVICE_START_PENDING, 0, 3000)};
    s.status = status(SERVICE_RUNNING);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceStarted);
    EXPECT_EQ(sim.start_requests, 0);
}

// A failed query ends start only directly after the request. Later in the wait the last pending
// state and its 1000 ms hint stay in force, so the two failures here are ridden out until running
// is seen.
TEST_F(Sim, FailedQueryInTheStartWaitKeepsThePreviousValues) {
    SimService& s = installed();
    s.script = {answer(SERVICE_STOPPED), answer(SERVICE_START_PENDING, 0, 1000), failed_query,
                failed_query};
    s.status = status(SERVICE_RUNNING);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceStarted);
}

// The hint read before the failures still limits the wait. A hundred failed answers would last
// about 25 s, so the script cannot run out before the expected end at 1250 ms.
TEST_F(Sim, StartWaitWhoseQueriesAllFailEndsAfterTheHint) {
    SimService& s = installed();
    s.script = {answer(SERVICE_STOPPED), answer(SERVICE_START_PENDING, 0, 1000)};
    for (int i = 0; i < 100; ++i)
        s.script.push_back(failed_query);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceStartNotRunning);
    EXPECT_LE(sim.clock, 1000u + service_poll_ms);
}

// The hint allows 60 s, but a service back in stopped is no longer starting, so the wait ends at
// the first poll instead of using the hint up.
TEST_F(Sim, StartThatFallsBackToStoppedEndsAtOnce) {
    SimService& s = installed();
    s.script = {answer(SERVICE_STOPPED), answer(SERVICE_START_PENDING, 0, 60000)};
    s.status = status(SERVICE_STOPPED);
    EXPECT_EQ(service_start(ops, name, 0, nullptr), kServiceStartNotRunning);
    EXPECT_EQ(sim.clock, service_poll_ms);
}

TEST_F(Sim, StopOfAServiceThatKeepsRunningGivesUpAfterThirtySeconds) {
    installed(SERVICE_RUNNING);
    sim.clock = 0xFFFFF000u; // the clock wraps during the wait
    EXPECT_EQ(service_stop(ops, name), kServiceStopTimedOut);
    EXPECT_EQ(sim.stop_requests, 1);
    // Unsigned subtraction stays right across the wrap. The clock starts 4096 ms before it, so a
    // wait of 30250 ms ends at 26154, and 26154 - 0xFFFFF000 gives 30250 again in 32 bits.
    uint32_t waited = sim.clock - sim.query_times.front();
    EXPECT_GT(waited, service_stop_limit_ms);
    EXPECT_LE(waited, service_stop_limit_ms + service_poll_ms);
}

// No request is sent here, so the limit has to be measured from the first query.
TEST_F(Sim, StopPendingThatNeverEndsCountsFromTheFirstQuery) {
    installed(SERVICE_STOP_PENDING);
    EXPECT_EQ(service_stop(ops, name), kServiceStopTimedOut);
    EXPECT_EQ(sim.stop_requests, 0);
    EXPECT_LE(sim.clock - sim.query_times.front(), service_stop_limit_ms + service_poll_ms);
}

// Unlike the wait in start, the wait in stop does not ride out a failed query: it ends with the
// code even though the next query would have said stopped.
TEST_F(Sim, FailedQueryInTheStopWaitGivesMinusThree) {
    SimService& s = installed();
    s.script = {answer(SERVICE_RUNNING), answer(SERVICE_STOP_PENDING), failed_query};
    s.status = status(SERVICE_STOPPED);
    EXPECT_EQ(service_stop(ops, name), kServiceStopQueryFailed);
}

// Only a status that was read and is not stopped holds the removal back. The service is running
// here, but the query fails, so it is deleted. After that s must not be used, since its entry is
// gone.
TEST_F(Sim, UninstallWithUnreadableStatusStillDeletes) {
    SimService& s = installed(SERVICE_RUNNING);
    s.script = {failed_query};
    EXPECT_EQ(service_uninstall(ops, name), kServiceUninstalled);
    EXPECT_EQ(sim.services.count(name), 0u);
}

TEST_F(Sim, UninstallOfARunningServiceKeepsIt) {
    installed(SERVICE_RUNNING);
    EXPECT_EQ(service_uninstall(ops, name), kServiceUninstallNotStopped);
    EXPECT_EQ(sim.services.count(name), 1u);
}

// 2 is none of the known modes, and it has to be refused before the manager is opened.
TEST_F(Sim, UnknownStartModeOpensNothing) {
    installed();
    EXPECT_EQ(service_set_start_type(ops, name, 2), kServiceChangeUnknownMode);
    EXPECT_EQ(sim.opens, 0);
}

// The same constants serve as the mode to set and as the result of reading, so each mode is set,
// compared with the stored type and read back.
TEST_F(Sim, StartTypeModesMapOntoStartTypes) {
    SimService& s = installed();
    const std::pair<ServiceStartTypeResult, uint32_t> modes[] = {
        {kServiceStartAutomatic, SERVICE_AUTO_START},
        {kServiceStartOnDemand, SERVICE_DEMAND_START},
        {kServiceStartDisabled, SERVICE_DISABLED}};
    for (auto [mode, type] : modes) {
        EXPECT_EQ(service_set_start_type(ops, name, mode), kServiceChanged);
        EXPECT_EQ(s.start_type, type);
        EXPECT_EQ(service_get_start_type(ops, name), mode);
    }
}

TEST_F(Sim, BinaryPathIsReadAndRepointed) {
    installed();
    EXPECT_EQ(service_get_binary_path(ops, name), "/opt/vora/RAVODU.EXE");
    EXPECT_EQ(service_set_binary_path(ops, name, "/srv/vora/RAVODU.EXE"), kServiceChanged);
    EXPECT_EQ(service_get_binary_path(ops, name), "/srv/vora/RAVODU.EXE");
}

// The failures are added from the innermost step outwards. fail_probe is cleared again so that the
// next call gets past the probe and fails in the query itself.
TEST_F(Sim, BinaryPathIsNoneOnEveryFailure) {
    EXPECT_FALSE(service_get_binary_path(ops, name));
    SimService& s = installed();
    s.fail_probe = true;
    EXPECT_FALSE(service_get_binary_path(ops, name));
    s.fail_probe = false;
    s.fail_query_config = true;
    EXPECT_FALSE(service_get_binary_path(ops, name));
    sim.fail_open_manager = true;
    EXPECT_FALSE(service_get_binary_path(ops, name));
}

TEST_F(Sim, InstallRegistersTheExeBesideTheProgram) {
    EXPECT_EQ(service_install(ops, name, "RAVODU.EXE"), kServiceInstalled);
    std::string path = sim.services.at(name).binary_path;
    EXPECT_EQ(path, service_binary_path_for("RAVODU.EXE"));
    // The file name has 10 characters and the separator 1. With a shorter path the subtraction
    // below would wrap, so the test has to stop here.
    ASSERT_GT(path.size(), 11u);
    EXPECT_EQ(path.substr(path.size() - 11), platform_separator + std::string("RAVODU.EXE"));
}

// Creating fails because the name is taken, and closing the manager is then made to overwrite the
// last error. The caller must still read the error of the create.
TEST_F(Sim, CreateErrorSurvivesClosingTheManager) {
    installed();
    sim.close_clobbers_error = true;
    EXPECT_EQ(service_install_path(ops, name, "/x"), kServiceAlreadyInstalled);
    EXPECT_EQ(platform_last_error().code, sim_error_code);
    EXPECT_EQ(platform_last_error_text(), "simulated failure of create_service");
}

// The rights each operation opens the manager and the service with.
struct RightsCase {
    const char* what;
    std::function<int(const ServiceOps&)> operation;
    uint32_t manager_rights;
    uint32_t service_rights;
};

TEST_F(Sim, OperationsAskForTheirRights) {
    const RightsCase cases[] = {
        {"uninstall", uninstall, SC_MANAGER_CREATE_SERVICE, SERVICE_ALL_ACCESS},
        {"start", start, SC_MANAGER_CONNECT, SERVICE_START | SERVICE_QUERY_STATUS},
        {"stop", stop, SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_QUERY_STATUS},
        {"query", query_state, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS},
        {"get start type", get_start_type, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG},
        {"set start type", set_start_type(kServiceStartAutomatic), SC_MANAGER_CONNECT,
         SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG},
        {"set binary path", set_binary_path, SC_MANAGER_CONNECT,
         SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG},
        {"exists", [](const ServiceOps& o) { return service_exists(o, name); },
         SC_MANAGER_CREATE_SERVICE, SERVICE_ALL_ACCESS},
        {"can start", [](const ServiceOps& o) { return service_can_start(o, name); },
         SC_MANAGER_CONNECT, SERVICE_START | SERVICE_QUERY_STATUS},
        {"can stop", [](const ServiceOps& o) { return service_can_stop(o, name); },
         SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_QUERY_STATUS},
        {"can configure", [](const ServiceOps& o) { return service_can_configure(o, name); },
         SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG},
    };
    // The service is put back to running before each case, since an operation may have changed it.
    // With that state uninstall refuses, and stop waits out its limit on the simulated clock; the
    // rights are recorded when the handles are opened, so the results do not matter.
    for (const RightsCase& c : cases) {
        installed(SERVICE_RUNNING);
        c.operation(ops);
        EXPECT_EQ(sim.manager_rights, c.manager_rights) << c.what;
        EXPECT_EQ(sim.service_rights, c.service_rights) << c.what;
    }
    // Creating a service under a new name is checked for the manager's rights alone.
    service_install_path(ops, "other", "/x");
    EXPECT_EQ(sim.manager_rights, SC_MANAGER_CREATE_SERVICE);
}

// The flags are added step by step: first nothing is installed, then everything opens, then the
// service does not open, and at last the manager does not either.
TEST_F(Sim, TestsTellWhetherTheyCouldOpen) {
    EXPECT_EQ(service_can_create(ops), 1);
    EXPECT_EQ(service_exists(ops, name), 0);
    installed();
    EXPECT_EQ(service_exists(ops, name), 1);
    EXPECT_EQ(service_can_start(ops, name), 1);
    EXPECT_EQ(service_can_stop(ops, name), 1);
    EXPECT_EQ(service_can_configure(ops, name), 1);
    sim.fail_open_service = true;
    EXPECT_EQ(service_can_start(ops, name), 0);
    sim.fail_open_manager = true;
    EXPECT_EQ(service_can_create(ops), 0);
    EXPECT_EQ(service_can_configure(ops, name), 0);
}

} // namespace

#ifndef _WIN32
// Installed by the package under /usr, the program installs the service where the package keeps
// its state, once the package has put the server there; anywhere else, beside itself.
TEST(InstallDir, APackagedProgramInstallsTheServiceInTheStateFolder) {
    const std::filesystem::path root = MakeTempFolder("vora-install-dir");
    // Three state folders: one with the server in it, one without, and one whose server is a link
    // that leads nowhere.
    const std::string ready = (root / "ready").string(), empty = (root / "empty").string(),
                      dangling = (root / "dangling").string();
    std::filesystem::create_directories(ready);
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(dangling);
    std::ofstream(ready + "/RAVODU.EXE") << "server";
    // The target is never made. A check that looked only at the link itself, without following it,
    // would take this folder for ready.
    std::filesystem::create_symlink(root / "removed", dangling + "/RAVODU.EXE");
    const std::string packaged = "/usr/lib/vora-license-manager/";
    struct Case {
        std::string program_dir, state_dir, chosen;
    } cases[] = {
        {packaged, ready, ready + "/"},
        {"/usr/local/lib/vora/", ready, ready + "/"},
        {packaged, empty, packaged},    // the package has not made it yet
        {packaged, dangling, packaged}, // a link to a server since removed
        {packaged, "", packaged},
        {"/opt/vora/", ready, "/opt/vora/"},
        {"/usr2/vora/", ready, "/usr2/vora/"},
        {"/home/admin/usr/", ready, "/home/admin/usr/"},
    };
    // Only a path that begins with /usr/ as a whole folder counts as packaged: /usr2 merely shares
    // the letters, and /home/admin/usr has the folder in the wrong place. The state folder comes
    // back with a slash added.
    for (const Case& c : cases)
        EXPECT_EQ(service_install_dir(c.program_dir, c.state_dir, "RAVODU.EXE"), c.chosen)
            << c.program_dir << " with " << c.state_dir;
    // The checks above are EXPECT, which go on after a failure, so this clean-up is still reached.
    std::filesystem::remove_all(root);
}
#endif
