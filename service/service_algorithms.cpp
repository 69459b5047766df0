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
    ServiceHandle handle;

    Opened(const ServiceOps& o, ServiceHandle h) : ops(o), handle(h) {}
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        if (!handle)
            return;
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

// The manager and one service opened with their rights, closed again in reverse order.
// `failed` is -1 when the manager could not be opened, -2 the service, 0 when both are open.
struct OpenedService {
    Opened manager;
    Opened service;
    int failed;

    OpenedService(const ServiceOps& ops, const std::string& name, uint32_t manager_rights,
                  uint32_t service_rights)
        : manager(ops, open_manager(ops, manager_rights)),
          service(ops, manager ? open_service(ops, manager, name, service_rights) : nullptr),
          failed(!manager   ? -1
                 : !service ? -2
                            : 0) {}
};

bool query(const ServiceOps& ops, const Opened& service, ServiceStatus* status) {
    return ops.query_status(ops.self, service.handle, status);
}

// The service opened for its status and more, and the status read: `failed` is also -3 when it
// cannot be asked.
struct QueriedService : OpenedService {
    ServiceStatus status;

    QueriedService(const ServiceOps& ops, const std::string& name, uint32_t service_rights)
        : OpenedService(ops, name, SC_MANAGER_CONNECT, service_rights | SERVICE_QUERY_STATUS) {
        if (!failed && !query(ops, service, &status))
            failed = -3;
    }
};

void pause(const ServiceOps& ops) {
    ops.sleep_ms(ops.self, service_poll_ms);
}

uint32_t since(const ServiceOps& ops, uint32_t start) {
    return ops.tick_ms(ops.self) - start; // unsigned: right across a wrap of the clock
}

// Waits while the service is start pending, as long as its checkpoint grows and otherwise no
// longer than its wait hint. A failed query keeps the previous values.
void wait_for_start(const ServiceOps& ops, const Opened& service, ServiceStatus& status) {
    uint32_t started = ops.tick_ms(ops.self);
    uint32_t checkpoint = status.checkpoint;
    while (status.state == SERVICE_START_PENDING) {
        pause(ops);
        ServiceStatus next;
        if (query(ops, service, &next))
            status = next;
        if (status.state != SERVICE_START_PENDING)
            break;
        if (status.checkpoint > checkpoint) {
            checkpoint = status.checkpoint;
            started = ops.tick_ms(ops.self);
        } else if (since(ops, started) > status.wait_hint_ms) {
            break;
        }
    }
}

// Polls until the service is stopped: 1, or -3 on a failed query, -4 past the stop limit.
int wait_for_stop(const ServiceOps& ops, const Opened& service, uint32_t started) {
    for (;;) {
        pause(ops);
        ServiceStatus status;
        if (!query(ops, service, &status))
            return -3;
        if (status.state == SERVICE_STOPPED)
            return 1;
        if (since(ops, started) > service_stop_limit_ms)
            return -4;
    }
}

// Opens the manager and the service with the given rights and closes them again.
int can_open(const ServiceOps& ops, const std::string& name, uint32_t manager_rights,
             uint32_t service_rights) {
    return OpenedService(ops, name, manager_rights, service_rights).failed == 0 ? 1 : 0;
}

int change_config(const ServiceOps& ops, const std::string& name,
                  const ServiceConfigChange& change) {
    OpenedService opened(ops, name, SC_MANAGER_CONNECT,
                         SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG);
    if (opened.failed)
        return opened.failed;
    return ops.change_config(ops.self, opened.service.handle, change) ? 0 : -3;
}

// The configuration of a service for the path and start-type queries: the size probe, then
// the query. The codes are those of the start-type query; the path query only needs success.
int read_config(const ServiceOps& ops, const std::string& name, ServiceConfig* config) {
    Opened manager(ops, open_manager(ops, SC_MANAGER_CONNECT));
    if (!manager)
        return -2;
    Opened service(ops, open_service(ops, manager, name, SERVICE_QUERY_CONFIG));
    if (!service)
        return -3;
    size_t size = 0;
    if (!ops.probe_config(ops.self, service.handle, &size))
        return -4;
    if (!ops.query_config(ops.self, service.handle, size, config))
        return -5;
    return 0;
}

// 1 created, 0 already installed, -2 any other failure.
int create(const ServiceOps& ops, const Opened& manager, const std::string& name,
           const std::string& binary_path) {
    CreateResult result = CreateResult::failed;
    Opened service(ops, ops.create_service(ops.self, manager.handle, name, binary_path, &result));
    if (service)
        return 1;
    return result == CreateResult::exists ? 0 : -2;
}

} // namespace

std::string service_install_dir(const std::string& program_dir, const std::string& state_dir,
                                const std::string& exe_name) {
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
    return service_install_dir(platform_directory_of(path), kPackagedServiceDir, exe_name) +
           exe_name;
}

int service_install(const ServiceOps& ops, const std::string& name, const std::string& exe_name) {
    Opened manager(ops, open_manager(ops, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return -1;
    std::string path = service_binary_path_for(exe_name);
    if (path.empty())
        return -2;
    return create(ops, manager, name, path);
}

int service_install_path(const ServiceOps& ops, const std::string& name,
                         const std::string& binary_path) {
    Opened manager(ops, open_manager(ops, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return -1;
    return create(ops, manager, name, binary_path);
}

int service_uninstall(const ServiceOps& ops, const std::string& name) {
    OpenedService opened(ops, name, SC_MANAGER_CREATE_SERVICE, SERVICE_ALL_ACCESS);
    if (opened.failed)
        return opened.failed;
    ServiceStatus status;
    if (query(ops, opened.service, &status) && status.state != SERVICE_STOPPED)
        return -3;
    return ops.delete_service(ops.self, opened.service.handle) ? 1 : -4;
}

int service_start(const ServiceOps& ops, const std::string& name, int argc, const char** argv) {
    QueriedService s(ops, name, SERVICE_START);
    if (s.failed)
        return s.failed;
    if (s.status.state == SERVICE_RUNNING)
        return 0;
    if (s.status.state != SERVICE_START_PENDING) {
        if (!ops.start(ops.self, s.service.handle, argc, argv))
            return -4;
        if (!query(ops, s.service, &s.status))
            return -5;
    }
    wait_for_start(ops, s.service, s.status);
    return s.status.state == SERVICE_RUNNING ? 1 : -6;
}

int service_stop(const ServiceOps& ops, const std::string& name) {
    QueriedService s(ops, name, SERVICE_STOP);
    if (s.failed)
        return s.failed;
    if (s.status.state == SERVICE_STOPPED)
        return 0;
    uint32_t started = ops.tick_ms(ops.self);
    while (s.status.state == SERVICE_STOP_PENDING) {
        pause(ops);
        if (!query(ops, s.service, &s.status))
            return -3;
        if (s.status.state == SERVICE_STOPPED)
            return 1;
        if (since(ops, started) > service_stop_limit_ms)
            return -4;
    }
    if (!ops.send_stop(ops.self, s.service.handle))
        return -5;
    if (!query(ops, s.service, &s.status))
        return -3;
    if (s.status.state == SERVICE_STOPPED)
        return 1;
    return wait_for_stop(ops, s.service, started);
}

int service_query_state(const ServiceOps& ops, const std::string& name) {
    QueriedService s(ops, name, 0);
    return s.failed ? s.failed : static_cast<int>(s.status.state);
}

std::optional<std::string> service_get_binary_path(const ServiceOps& ops, const std::string& name) {
    ServiceConfig config;
    if (read_config(ops, name, &config) != 0)
        return std::nullopt;
    return config.binary_path;
}

int service_set_binary_path(const ServiceOps& ops, const std::string& name,
                            const std::string& binary_path) {
    ServiceConfigChange change;
    change.binary_path = binary_path;
    return change_config(ops, name, change);
}

int service_set_start_type(const ServiceOps& ops, const std::string& name, int mode) {
    ServiceConfigChange change;
    switch (mode) {
    case 1:
        change.start_type = SERVICE_AUTO_START;
        break;
    case 0:
        change.start_type = SERVICE_DEMAND_START;
        break;
    case -1:
        change.start_type = SERVICE_DISABLED;
        break;
    default:
        return -4;
    }
    return change_config(ops, name, change);
}

int service_get_start_type(const ServiceOps& ops, const std::string& name) {
    ServiceConfig config;
    if (int failed = read_config(ops, name, &config))
        return failed;
    switch (config.start_type) {
    case SERVICE_AUTO_START:
        return 1;
    case SERVICE_DEMAND_START:
        return 0;
    case SERVICE_DISABLED:
        return -1;
    default:
        return -7;
    }
}

int service_can_create(const ServiceOps& ops) {
    Opened manager(ops, open_manager(ops, SC_MANAGER_CREATE_SERVICE));
    return manager ? 1 : 0;
}

int service_exists(const ServiceOps& ops, const std::string& name) {
    return can_open(ops, name, SC_MANAGER_CREATE_SERVICE, SERVICE_ALL_ACCESS);
}

int service_can_start(const ServiceOps& ops, const std::string& name) {
    return can_open(ops, name, SC_MANAGER_CONNECT, SERVICE_START | SERVICE_QUERY_STATUS);
}

int service_can_stop(const ServiceOps& ops, const std::string& name) {
    return can_open(ops, name, SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_QUERY_STATUS);
}

int service_can_configure(const ServiceOps& ops, const std::string& name) {
    return can_open(ops, name, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG);
}
