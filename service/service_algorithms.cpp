/*
 * Carries out install, uninstall, start, stop, query and configuration of a service, reaching the
 * service manager through the function table ServiceOps. An operation opens the manager with the
 * rights it needs, then usually the service through that manager, and maps the first step that
 * fails to its own result value. The handles sit in scope-bound holders, so an early return closes
 * them and leaves the last error of the failed call for the caller to read. Start and stop go on
 * to poll the status, using the table's own clock and sleep. The yes-or-no checks at the end ask
 * for the same rights as the operations they stand for and change nothing.
 */
#include "service/service_algorithms.h"

#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/self_path.h"

#include <unistd.h>

namespace {

// Closes a handle when the operation leaves, on every path, without disturbing the last error
// that describes the call that failed.
struct Opened {
    const ServiceOps& ops;
    // Null when the open failed; the destructor then has nothing to close and leaves the last
    // error alone.
    ServiceHandle handle;

    Opened(const ServiceOps& o, ServiceHandle h) : ops(o), handle(h) {}
    // A copy would close the same handle a second time.
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        if (!handle)
            return;
        // Taken before the close, because the close may set an error of its own.
        PlatformError saved = platform_last_error();
        ops.close(ops.self, handle);
        platform_set_error(saved.code, saved.text);
    }
    explicit operator bool() const { return handle != nullptr; }
};

ServiceHandle open_manager(const ServiceOps& ops, uint32_t rights) {
    return ops.open_manager(ops.self, rights);
}

ServiceHandle open_service(const ServiceOps& ops, const Opened& manager, const std::string& name,
                           uint32_t rights) {
    return ops.open_service(ops.self, manager.handle, name, rights);
}

// The manager and one service opened with their rights, closed again in reverse order; each
// is null when it could not be opened (the service also when the manager was not).
struct OpenedService {
    // Must stay declared before service: members are built in this order, and the service's
    // initializer reads the manager. Destruction runs the other way, so the service handle closes
    // while the manager is still open.
    Opened manager;
    Opened service;

    OpenedService(const ServiceOps& ops, const std::string& name, uint32_t manager_rights,
                  uint32_t service_rights)
        : manager(ops, open_manager(ops, manager_rights)),
          service(ops, manager ? open_service(ops, manager, name, service_rights) : nullptr) {}
};

bool query(const ServiceOps& ops, const Opened& service, ServiceStatus* status) {
    return ops.query_status(ops.self, service.handle, status);
}

// The service opened for its status and more, and the status read when it opened.
struct QueriedService : OpenedService {
    // Holds a reading only when queried is true.
    ServiceStatus status;
    bool queried = false;

    // The status right is always added, so the start and stop loops can query again through the
    // same handle. service_rights holds just what the caller needs beyond that, and may be 0.
    QueriedService(const ServiceOps& ops, const std::string& name, uint32_t service_rights)
        : OpenedService(ops, name, SC_MANAGER_CONNECT, service_rights | SERVICE_QUERY_STATUS) {
        // A null service ends the test before the query, so no null handle reaches the table.
        queried = service && query(ops, service, &status);
    }
};

void pause(const ServiceOps& ops) {
    ops.sleep_ms(ops.self, service_poll_ms);
}

uint32_t since(const ServiceOps& ops, uint32_t start) {
    // With start 0xFFFFFF00 and a clock now at 0x64, the difference is 0x164, or 356 ms.
    return ops.tick_ms(ops.self) - start; // unsigned: right across a wrap of the clock
}

// Waits while the service is start pending, as long as its checkpoint grows and otherwise no
// longer than its wait hint. A failed query keeps the previous values.
void wait_for_start(const ServiceOps& ops, const Opened& service, ServiceStatus& status) {
    uint32_t started = ops.tick_ms(ops.self);
    uint32_t checkpoint = status.checkpoint;
    while (status.state == SERVICE_START_PENDING) {
        pause(ops);
        // Read into a fresh value so that a failed query cannot spoil status. Such a poll shows no
        // progress, so repeated failures still run into the wait hint.
        ServiceStatus next;
        if (query(ops, service, &next))
            status = next;
        if (status.state != SERVICE_START_PENDING)
            break;
        // Only a checkpoint above the highest one seen restarts the clock; an equal or lower one
        // does not. With a hint of 2000 ms and no progress, a poll at exactly 2000 ms goes on and
        // the one at about 2250 ms gives up. While the checkpoint keeps growing there is no
        // overall limit.
        if (status.checkpoint > checkpoint) {
            checkpoint = status.checkpoint;
            started = ops.tick_ms(ops.self);
        } else if (since(ops, started) > status.wait_hint_ms) {
            break;
        }
    }
}

// Polls until the service is stopped, a query fails or the stop limit is passed.
ServiceStopResult wait_for_stop(const ServiceOps& ops, const Opened& service, uint32_t started) {
    // Sleeps first, since service_stop has just queried. The limit is tested after the state, so a
    // service found stopped on a late poll still counts as stopped. The started value comes from
    // the caller, so time spent before this loop counts too.
    for (;;) {
        pause(ops);
        ServiceStatus status;
        if (!query(ops, service, &status))
            return kServiceStopQueryFailed;
        if (status.state == SERVICE_STOPPED)
            return kServiceStopped;
        if (since(ops, started) > service_stop_limit_ms)
            return kServiceStopTimedOut;
    }
}

// Opens the manager and the service with the given rights and closes them again.
int can_open(const ServiceOps& ops, const std::string& name, uint32_t manager_rights,
             uint32_t service_rights) {
    // The temporary lives until the result is worked out, then closes both handles; the error of a
    // failed open survives that.
    return OpenedService(ops, name, manager_rights, service_rights).service ? 1 : 0;
}

ServiceChangeResult change_config(const ServiceOps& ops, const std::string& name,
                                  const ServiceConfigChange& change) {
    // Both setters end here, each having filled in one field of change.
    OpenedService opened(ops, name, SC_MANAGER_CONNECT,
                         SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG);
    if (!opened.manager)
        return kServiceChangeNoManager;
    if (!opened.service)
        return kServiceChangeNoService;
    return ops.change_config(ops.self, opened.service.handle, change) ? kServiceChanged
                                                                      : kServiceChangeFailed;
}

// The configuration of a service for the path and start-type queries: the size probe, then
// the query. Why it failed, in the start-type query's terms; none when it was read.
std::optional<ServiceStartTypeResult> read_config(const ServiceOps& ops, const std::string& name,
                                                  ServiceConfig* config) {
    // The returned value is a failure, so a caller's plain test of it is true when the read
    // failed, and config is to be used only when it is false.
    Opened manager(ops, open_manager(ops, SC_MANAGER_CONNECT));
    if (!manager)
        return kServiceStartTypeNoManager;
    Opened service(ops, open_service(ops, manager, name, SERVICE_QUERY_CONFIG));
    if (!service)
        return kServiceStartTypeNoService;
    // The probe reports the size that the query after it needs, so the two calls must keep this
    // order.
    size_t size = 0;
    if (!ops.probe_config(ops.self, service.handle, &size))
        return kServiceStartTypeProbeFailed;
    if (!ops.query_config(ops.self, service.handle, size, config))
        return kServiceStartTypeQueryFailed;
    return std::nullopt;
}

ServiceInstallResult create(const ServiceOps& ops, const Opened& manager, const std::string& name,
                            const std::string& binary_path) {
    // Starts as failed, so a null handle counts as already installed only when create_service says
    // so.
    CreateResult result = CreateResult::failed;
    Opened service(ops, ops.create_service(ops.self, manager.handle, name, binary_path, &result));
    if (service)
        return kServiceInstalled;
    return result == CreateResult::exists ? kServiceAlreadyInstalled : kServiceInstallFailed;
}

} // namespace

std::string service_install_dir(const std::string& program_dir, const std::string& state_dir,
                                const std::string& exe_name) {
    // For a program in "/usr/bin/" and a state directory "/var/lib/x", this is RAVODU.EXE inside
    // "/var/lib/x" when that is exe_name. If it exists its directory is returned, otherwise
    // "/usr/bin/". The slash ending "/usr/" keeps a folder such as "/usrdata/" from matching.
    // access follows links, so a link whose target is gone counts as absent.
    std::string packaged = platform_join_path(state_dir, exe_name);
    if (program_dir.starts_with("/usr/") && !state_dir.empty() &&
        access(packaged.c_str(), F_OK) == 0)
        return platform_directory_of(packaged);
    return program_dir;
}

std::string service_binary_path_for(const std::string& exe_name) {
    std::string path = platform_executable_path();
    if (path.empty() || exe_name.empty())
        return path;
    // Plain concatenation works because the directory ends in a separator.
    return service_install_dir(platform_directory_of(path), kPackagedServiceDir, exe_name) +
           exe_name;
}

ServiceInstallResult service_install(const ServiceOps& ops, const std::string& name,
                                     const std::string& exe_name) {
    // Opened before the path is worked out, so a refused manager is reported ahead of a path that
    // cannot be read.
    Opened manager(ops, open_manager(ops, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return kServiceInstallNoManager;
    std::string path = service_binary_path_for(exe_name);
    if (path.empty())
        return kServiceInstallFailed;
    return create(ops, manager, name, path);
}

ServiceInstallResult service_install_path(const ServiceOps& ops, const std::string& name,
                                          const std::string& binary_path) {
    // Unlike service_install, registers the caller's path as given.
    Opened manager(ops, open_manager(ops, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return kServiceInstallNoManager;
    return create(ops, manager, name, binary_path);
}

ServiceUninstallResult service_uninstall(const ServiceOps& ops, const std::string& name) {
    OpenedService opened(ops, name, SC_MANAGER_CREATE_SERVICE, SERVICE_ALL_ACCESS);
    if (!opened.manager)
        return kServiceUninstallNoManager;
    if (!opened.service)
        return kServiceUninstallNoService;
    ServiceStatus status;
    // Refuses only when the status was read and is not stopped. When it cannot be read, the delete
    // is still tried and decides the result.
    if (query(ops, opened.service, &status) && status.state != SERVICE_STOPPED)
        return kServiceUninstallNotStopped;
    return ops.delete_service(ops.self, opened.service.handle) ? kServiceUninstalled
                                                               : kServiceUninstallFailed;
}

ServiceStartResult service_start(const ServiceOps& ops, const std::string& name, int argc,
                                 const char** argv) {
    QueriedService s(ops, name, SERVICE_START);
    if (!s.manager)
        return kServiceStartNoManager;
    if (!s.service)
        return kServiceStartNoService;
    if (!s.queried)
        return kServiceStartQueryFailed;
    if (s.status.state == SERVICE_RUNNING)
        return kServiceAlreadyRunning;
    // A start already under way is not requested again, only waited for.
    if (s.status.state != SERVICE_START_PENDING) {
        if (!ops.start(ops.self, s.service.handle, argc, argv))
            return kServiceStartRequestFailed;
        // The wait takes its state, checkpoint and hint from this status. With the reading from
        // before the request, its loop would end at once.
        if (!query(ops, s.service, &s.status))
            return kServiceStartRequeryFailed;
    }
    wait_for_start(ops, s.service, s.status);
    // The wait returns no verdict, so the last state read decides: still pending after the hint
    // and fallen back to stopped both give kServiceStartNotRunning.
    return s.status.state == SERVICE_RUNNING ? kServiceStarted : kServiceStartNotRunning;
}

ServiceStopResult service_stop(const ServiceOps& ops, const std::string& name) {
    QueriedService s(ops, name, SERVICE_STOP);
    if (!s.manager)
        return kServiceStopNoManager;
    if (!s.service)
        return kServiceStopNoService;
    if (!s.queried)
        return kServiceStopQueryFailed;
    if (s.status.state == SERVICE_STOPPED)
        return kServiceAlreadyStopped;
    // One clock covers both waits. If an earlier stop stays pending for 10 s and the service then
    // leaves that state without stopping, about 20 s remain for the stop requested below.
    uint32_t started = ops.tick_ms(ops.self);
    while (s.status.state == SERVICE_STOP_PENDING) {
        pause(ops);
        if (!query(ops, s.service, &s.status))
            return kServiceStopQueryFailed;
        if (s.status.state == SERVICE_STOPPED)
            return kServiceStopped;
        if (since(ops, started) > service_stop_limit_ms)
            return kServiceStopTimedOut;
    }
    if (!ops.send_stop(ops.self, s.service.handle))
        return kServiceStopRequestFailed;
    // Asked at once, so a service that stops quickly is reported without a 250 ms sleep.
    if (!query(ops, s.service, &s.status))
        return kServiceStopQueryFailed;
    if (s.status.state == SERVICE_STOPPED)
        return kServiceStopped;
    return wait_for_stop(ops, s.service, started);
}

// The manager's state as it is: the states 1 to 7 are the result's first seven values.
ServiceStateResult service_query_state(const ServiceOps& ops, const std::string& name) {
    QueriedService s(ops, name, 0);
    if (!s.manager)
        return kServiceStateNoManager;
    if (!s.service)
        return kServiceStateNoService;
    if (!s.queried)
        return kServiceStateQueryFailed;
    return static_cast<ServiceStateResult>(s.status.state);
}

std::optional<std::string> service_get_binary_path(const ServiceOps& ops, const std::string& name) {
    ServiceConfig config;
    // A value here means failure. Which step failed is dropped, but the last error is kept.
    if (read_config(ops, name, &config))
        return std::nullopt;
    return config.binary_path;
}

ServiceChangeResult service_set_binary_path(const ServiceOps& ops, const std::string& name,
                                            const std::string& binary_path) {
    ServiceConfigChange change;
    change.binary_path = binary_path;
    return change_config(ops, name, change);
}

ServiceChangeResult service_set_start_type(const ServiceOps& ops, const std::string& name,
                                           int mode) {
    // The modes are the values service_get_start_type returns, so a type read there can be set
    // again here. An unknown mode returns before the manager is opened.
    ServiceConfigChange change;
    switch (mode) {
    case kServiceStartAutomatic:
        change.start_type = SERVICE_AUTO_START;
        break;
    case kServiceStartOnDemand:
        change.start_type = SERVICE_DEMAND_START;
        break;
    case kServiceStartDisabled:
        change.start_type = SERVICE_DISABLED;
        break;
    default:
        return kServiceChangeUnknownMode;
    }
    return change_config(ops, name, change);
}

ServiceStartTypeResult service_get_start_type(const ServiceOps& ops, const std::string& name) {
    ServiceConfig config;
    // Failures and start types share one enumeration, so the reason can be returned as it is.
    if (std::optional<ServiceStartTypeResult> failed = read_config(ops, name, &config))
        return *failed;
    switch (config.start_type) {
    case SERVICE_AUTO_START:
        return kServiceStartAutomatic;
    case SERVICE_DEMAND_START:
        return kServiceStartOnDemand;
    case SERVICE_DISABLED:
        return kServiceStartDisabled;
    default:
        return kServiceStartOtherType;
    }
}

int service_can_create(const ServiceOps& ops) {
    // Being granted the create right is the whole test; no service is created.
    Opened manager(ops, open_manager(ops, SC_MANAGER_CREATE_SERVICE));
    return manager ? 1 : 0;
}

int service_exists(const ServiceOps& ops, const std::string& name) {
    // The same rights as service_uninstall, so 1 means the service is there and opens for that
    // operation.
    return can_open(ops, name, SC_MANAGER_CREATE_SERVICE, SERVICE_ALL_ACCESS);
}

int service_can_start(const ServiceOps& ops, const std::string& name) {
    // Tests rights, not state: a service that is already running still gives 1.
    return can_open(ops, name, SC_MANAGER_CONNECT, SERVICE_START | SERVICE_QUERY_STATUS);
}

int service_can_stop(const ServiceOps& ops, const std::string& name) {
    return can_open(ops, name, SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_QUERY_STATUS);
}

int service_can_configure(const ServiceOps& ops, const std::string& name) {
    return can_open(ops, name, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG);
}
