/*
 * Implements the service primitives over a SimManager in memory. Each function gets the simulation
 * back from its self pointer, and a handle carries just a name that is looked up again at each
 * call. Failure flags make a call set the last error and return failure, while counters and
 * recorded times let tests check what was asked. Nothing changes state by itself: start and stop
 * requests are only counted, and the states seen come from the script or the stored status.
 */
#include "sim_manager.h"

#include "platform/last_error.h"

namespace {

// Holding the name and not a pointer lets a handle still be closed after its service was deleted.
struct SimHandle {
    bool is_service = false;
    std::string name;
};

SimManager& sim_of(void* self) {
    return *static_cast<SimManager*>(self);
}

// at() throws std::out_of_range for a manager handle, whose name is empty, unless a service has
// that name, and for a service already deleted.
SimService& service_of(void* self, ServiceHandle h) {
    return sim_of(self).services.at(static_cast<SimHandle*>(h)->name);
}

// The result is false each time, so a caller can set the error and return in one expression.
bool fail(const char* call) {
    platform_set_error(sim_error_code, std::string("simulated failure of ") + call);
    return false;
}

ServiceHandle new_handle(SimManager& sim, bool is_service, const std::string& name) {
    // Closing lowers open_handles again, so anything but 0 at the end is a leaked handle; opens
    // only grows.
    ++sim.open_handles;
    ++sim.opens;
    return new SimHandle{is_service, name};
}

ServiceHandle open_manager(void* self, uint32_t rights) {
    SimManager& sim = sim_of(self);
    // Noted before the failure check, so a test also sees the rights of an open that failed.
    sim.manager_rights = rights;
    if (sim.fail_open_manager) {
        fail("open_manager");
        return nullptr;
    }
    return new_handle(sim, false, {});
}

ServiceHandle open_service(void* self, ServiceHandle, const std::string& name, uint32_t rights) {
    SimManager& sim = sim_of(self);
    sim.service_rights = rights;
    if (sim.fail_open_service || !sim.services.count(name)) {
        fail("open_service");
        return nullptr;
    }
    return new_handle(sim, true, name);
}

ServiceHandle create_service(void* self, ServiceHandle, const std::string& name,
                             const std::string& binary_path, CreateResult* result) {
    SimManager& sim = sim_of(self);
    // fail_create wins over an existing name when the result is chosen. Either way the stored
    // services stay as they were.
    if (sim.services.count(name) || sim.fail_create) {
        *result = sim.fail_create ? CreateResult::failed : CreateResult::exists;
        fail("create_service");
        return nullptr;
    }
    // Indexing creates the entry with its defaults: stopped and started automatically.
    sim.services[name].binary_path = binary_path;
    *result = CreateResult::created;
    return new_handle(sim, true, name);
}

bool delete_service(void* self, ServiceHandle h) {
    if (service_of(self, h).fail_delete)
        return fail("delete_service");
    sim_of(self).services.erase(static_cast<SimHandle*>(h)->name);
    return true;
}

bool query_status(void* self, ServiceHandle h, ServiceStatus* status) {
    SimManager& sim = sim_of(self);
    SimService& s = service_of(self, h);
    // Failed queries are recorded too.
    sim.query_times.push_back(sim.clock);
    SimAnswer answer{true, s.status};
    // Each query uses up one scripted answer. With two in the script, the third query and later
    // ones get the stored status.
    if (!s.script.empty()) {
        answer = s.script.front();
        s.script.pop_front();
    }
    if (!answer.ok)
        return fail("query_status");
    *status = answer.status;
    return true;
}

bool start(void* self, ServiceHandle h, int, const char**) {
    ++sim_of(self).start_requests;
    return !service_of(self, h).fail_start || fail("start");
}

bool send_stop(void* self, ServiceHandle h) {
    ++sim_of(self).stop_requests;
    return !service_of(self, h).fail_stop || fail("send_stop");
}

bool probe_config(void* self, ServiceHandle h, size_t* size) {
    *size = 64;
    return !service_of(self, h).fail_probe || fail("probe_config");
}

bool query_config(void* self, ServiceHandle h, size_t, ServiceConfig* config) {
    const SimService& s = service_of(self, h);
    if (s.fail_query_config)
        return fail("query_config");
    config->binary_path = s.binary_path;
    config->start_type = s.start_type;
    return true;
}

bool change_config(void* self, ServiceHandle h, const ServiceConfigChange& change) {
    SimService& s = service_of(self, h);
    if (s.fail_change)
        return fail("change_config");
    // A field that is not set keeps its value.
    if (change.binary_path)
        s.binary_path = *change.binary_path;
    if (change.start_type)
        s.start_type = *change.start_type;
    return true;
}

void close_handle(void* self, ServiceHandle h) {
    SimManager& sim = sim_of(self);
    // The error may be overwritten after the handle is gone, which shows whether a caller saved
    // the error of its failed call before closing.
    --sim.open_handles;
    delete static_cast<SimHandle*>(h);
    if (sim.close_clobbers_error)
        platform_set_error(6, "closed");
}

void sleep_ms(void* self, uint32_t ms) {
    sim_of(self).clock += ms;
}

uint32_t tick_ms(void* self) {
    return sim_of(self).clock;
}

} // namespace

ServiceOps sim_ops(SimManager& sim) {
    // The entries are positional and must keep the order of the members of ServiceOps.
    return ServiceOps{&sim,          open_manager, open_service, create_service, delete_service,
                      query_status,  start,        send_stop,    probe_config,   query_config,
                      change_config, close_handle, sleep_ms,     tick_ms};
}
