#include "service/backend.h"

#include "platform/last_error.h"
#include "service/systemd_backend.h"
#include "service/systemd_unit.h"
#include "service/unit_change.h"
#include "service/unit_files.h"
#include "service/unit_helper.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* bus_dest = "org.freedesktop.systemd1";
constexpr const char* manager_path = "/org/freedesktop/systemd1";
constexpr const char* manager_iface = "org.freedesktop.systemd1.Manager";
constexpr const char* unit_iface = "org.freedesktop.systemd1.Unit";
constexpr const char* service_iface = "org.freedesktop.systemd1.Service";
constexpr const char* job_iface = "org.freedesktop.systemd1.Job";

// A manager handle owns the bus connection; a service handle borrows its manager's.
struct Handle {
    sd_bus* bus = nullptr;
    bool user = false;
    bool is_service = false;
    std::string name;
    std::string unit;
    std::string object_path;
};

Handle* as_handle(ServiceHandle h) {
    return static_cast<Handle*>(h);
}

struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&error); }
};

struct Reply {
    sd_bus_message* message = nullptr;
    ~Reply() { sd_bus_message_unref(message); }
};

// Carries the manager's error (its errno and text) into the last error.
bool fail_bus(int r, const sd_bus_error& error) {
    if (sd_bus_error_is_set(&error)) {
        int code = sd_bus_error_get_errno(&error);
        platform_set_error(code ? code : -r, error.message ? error.message : error.name);
    } else {
        platform_set_errno(-r);
    }
    return false;
}

bool fail(int code, const std::string& text) {
    platform_set_error(code, text);
    return false;
}

bool call(const Handle& h, const char* method, Reply* reply, const char* types, ...) {
    BusError error;
    va_list args;
    va_start(args, types);
    int r = sd_bus_call_methodv(h.bus, bus_dest, manager_path, manager_iface, method, &error.error,
                                reply ? &reply->message : nullptr, types, args);
    va_end(args);
    return r >= 0 || fail_bus(r, error.error);
}

bool get_string(const Handle& h, const std::string& path, const char* iface, const char* name,
                std::string* out) {
    BusError error;
    char* value = nullptr;
    int r = sd_bus_get_property_string(h.bus, bus_dest, path.c_str(), iface, name, &error.error,
                                       &value);
    if (r < 0)
        return fail_bus(r, error.error);
    *out = value;
    free(value);
    return true;
}

bool get_u64(const Handle& h, const std::string& path, const char* iface, const char* name,
             uint64_t* out) {
    BusError error;
    int r = sd_bus_get_property_trivial(h.bus, bus_dest, path.c_str(), iface, name, &error.error,
                                        't', out);
    return r >= 0 || fail_bus(r, error.error);
}

bool get_property(const Handle& h, const std::string& path, const char* iface, const char* name,
                  const char* type, Reply* reply) {
    BusError error;
    int r = sd_bus_get_property(h.bus, bus_dest, path.c_str(), iface, name, &error.error,
                                &reply->message, type);
    return r >= 0 || fail_bus(r, error.error);
}

bool reload(const Handle& h) {
    return call(h, "Reload", nullptr, "");
}

// Calls one of the manager's unit file methods that take a list of files and `runtime`.
bool unit_files(const Handle& h, const char* method, bool with_force) {
    if (with_force)
        return call(h, method, nullptr, "asbb", 1, h.unit.c_str(), 0, 0);
    return call(h, method, nullptr, "asb", 1, h.unit.c_str(), 0);
}

std::string home_dir() {
    if (const char* home = getenv("HOME"); home && home[0] == '/')
        return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "/";
}

std::string unit_file_path(const Handle& h) {
    return service_unit_dir(h.user) + "/" + h.unit;
}

// Whether we change our units ourselves: in a user's manager, or as root. Anybody else has
// the privileged helper make each change in the system manager.
bool changes_directly(const Handle& h) {
    return h.user || geteuid() == 0;
}

// Whether we may write unit files: the unit folder, or the nearest folder above it that
// exists, is writable for us, or the helper is there to write it for us.
bool units_writable(bool user) {
    if (!user && geteuid() != 0 && !unit_helper_path().empty())
        return true;
    std::filesystem::path dir = service_unit_dir(user);
    std::error_code ec;
    while (!std::filesystem::exists(dir, ec) && dir.has_parent_path() && dir != dir.parent_path())
        dir = dir.parent_path();
    if (access(dir.c_str(), W_OK | X_OK) == 0)
        return true;
    return fail(EACCES, "No right to write unit files in " + service_unit_dir(user));
}

// logind keeps the users whose manager runs without a session as files here.
std::string linger_file() {
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? std::string("/var/lib/systemd/linger/") + pw->pw_name : "";
}

bool user_lingers() {
    std::string file = linger_file();
    return !file.empty() && access(file.c_str(), F_OK) == 0;
}

// Asks logind, through polkit, to keep this user's manager running after the last session;
// whether it did is read back from its record.
void turn_on_lingering() {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    BusError error;
    if (r >= 0) {
        sd_bus_set_allow_interactive_authorization(bus, 1);
        r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", "SetUserLinger", &error.error,
                               nullptr, "ubb", static_cast<uint32_t>(getuid()), 1, 1);
    }
    sd_bus_flush_close_unref(bus);
}

// Loads the unit and tells whether systemd found it; its object path in `path`.
bool load_unit(const Handle& manager, const std::string& unit, std::string* path, bool* found) {
    Reply reply;
    const char* object = nullptr;
    if (!call(manager, "LoadUnit", &reply, "s", unit.c_str()))
        return false;
    int r = sd_bus_message_read(reply.message, "o", &object);
    if (r < 0)
        return fail(-r, "Unreadable reply to LoadUnit");
    *path = object;
    std::string load_state;
    if (!get_string(manager, *path, unit_iface, "LoadState", &load_state))
        return false;
    *found = load_state != "not-found";
    return true;
}

// The manager's own words for a unit that did not load.
void set_load_error(const Handle& manager, const std::string& path, const std::string& unit) {
    Reply reply;
    const char* name = nullptr;
    const char* message = nullptr;
    if (get_property(manager, path, unit_iface, "LoadError", "(ss)", &reply) &&
        sd_bus_message_read(reply.message, "(ss)", &name, &message) >= 0 && message && *message)
        platform_set_error(ENOENT, message);
    else
        platform_set_error(ENOENT, "Unit " + unit + " not found.");
}

Handle* new_service_handle(const Handle& manager, const std::string& name, const std::string& unit,
                           const std::string& path) {
    Handle* h = new Handle(manager);
    h->is_service = true;
    h->name = name;
    h->unit = unit;
    h->object_path = path;
    return h;
}

constexpr uint64_t kBusCallTimeoutUsec = 120ULL * 1000 * 1000;

ServiceHandle open_manager(void*, uint32_t rights) {
    std::optional<bool> user = service_use_user_manager();
    if (!user)
        return nullptr;
    sd_bus* bus = nullptr;
    int r = *user ? sd_bus_open_user(&bus) : sd_bus_open_system(&bus);
    if (r < 0) {
        platform_set_error(-r, std::string("Cannot connect to the ") + (*user ? "user" : "system") +
                                   " service manager: " + platform_error_text(-r));
        return nullptr;
    }
    // A reload on a busy machine can outlast sd-bus's default of 25 s.
    sd_bus_set_method_call_timeout(bus, kBusCallTimeoutUsec);
    // No password dialog for systemd's own actions: an administrator who is not root changes
    // our unit through the helper, under our action alone.
    Handle* h = new Handle{bus, *user, false, {}, {}, {}};
    std::string version;
    bool ok = get_string(*h, manager_path, manager_iface, "Version", &version);
    if (ok && (rights & SC_MANAGER_CREATE_SERVICE))
        ok = units_writable(*user);
    if (!ok) {
        sd_bus_flush_close_unref(bus);
        delete h;
        return nullptr;
    }
    return h;
}

ServiceHandle open_service(void*, ServiceHandle manager, const std::string& name, uint32_t rights) {
    const Handle& m = *as_handle(manager);
    std::string unit = service_unit_name(name);
    if (unit.empty()) {
        fail(EINVAL, "The service name \"" + name + "\" gives no unit name");
        return nullptr;
    }
    std::string path;
    bool found = false;
    if (!load_unit(m, unit, &path, &found))
        return nullptr;
    if (!found) {
        set_load_error(m, path, unit);
        return nullptr;
    }
    if ((rights & SERVICE_CHANGE_CONFIG) && !units_writable(m.user))
        return nullptr;
    return new_service_handle(m, name, unit, path);
}

// Takes back a unit file whose unit could not be set up, keeping the error that said why.
void withdraw(const Handle& h) {
    PlatformError saved = platform_last_error();
    unit_files(h, "DisableUnitFiles", false);
    unit_file_remove_own(unit_file_path(h));
    reload(h);
    platform_set_error(saved.code, saved.text);
}

bool install_unit(const Handle& h, const std::string& binary_path) {
    std::optional<std::string> text = unit_file_text(h.name, binary_path, h.user);
    if (!text || !unit_file_create(unit_file_path(h), *text))
        return false;
    if (reload(h) && unit_files(h, "EnableUnitFiles", true))
        return true;
    withdraw(h);
    return false;
}

bool repoint_unit(const Handle& h, const std::string& binary_path) {
    std::optional<std::string> text = unit_file_text(h.name, binary_path, h.user);
    return text && unit_file_replace_own(unit_file_path(h), *text) && reload(h);
}

bool uninstall_unit(const Handle& h) {
    if (!unit_files(h, "DisableUnitFiles", false) || !unit_files(h, "UnmaskUnitFiles", false) ||
        !unit_file_remove_own(unit_file_path(h)) || !reload(h))
        return false;
    PlatformError saved = platform_last_error();
    call(h, "ResetFailedUnit", nullptr, "s", h.unit.c_str()); // only tidies the manager's list
    platform_set_error(saved.code, saved.text);
    return true;
}

bool set_start_type(const Handle& h, uint32_t start_type) {
    switch (start_type) {
    case SERVICE_AUTO_START:
        return unit_files(h, "UnmaskUnitFiles", false) && unit_files(h, "EnableUnitFiles", true);
    case SERVICE_DEMAND_START:
        return unit_files(h, "UnmaskUnitFiles", false) && unit_files(h, "DisableUnitFiles", false);
    case SERVICE_DISABLED:
        return unit_files(h, "DisableUnitFiles", false) && unit_files(h, "MaskUnitFiles", true);
    default:
        return fail(EINVAL, "Unknown start type " + std::to_string(start_type));
    }
}

bool make_change(const Handle& h, const UnitChange& change) {
    switch (change.kind) {
    case UnitChangeKind::install:
        return install_unit(h, change.binary_path);
    case UnitChangeKind::repoint:
        return repoint_unit(h, change.binary_path);
    case UnitChangeKind::uninstall:
        return uninstall_unit(h);
    case UnitChangeKind::start:
        return call(h, "StartUnit", nullptr, "ss", h.unit.c_str(), "replace");
    case UnitChangeKind::stop:
        return call(h, "StopUnit", nullptr, "ss", h.unit.c_str(), "replace");
    case UnitChangeKind::start_type:
        return set_start_type(h, change.start_type) && reload(h);
    }
    return fail(EINVAL, "Unknown change of a unit");
}

// Makes the change, through the privileged helper where we may not.
bool change_unit(const Handle& h, UnitChange change) {
    change.name = h.name;
    if (changes_directly(h))
        return make_change(h, change);
    return run_unit_helper(unit_change_args(change));
}

ServiceHandle create_service(void*, ServiceHandle manager, const std::string& name,
                             const std::string& binary_path, CreateResult* result) {
    const Handle& m = *as_handle(manager);
    *result = CreateResult::failed;
    if (!unit_file_text(name, binary_path, m.user))
        return nullptr;
    Handle unit = m;
    unit.name = name;
    unit.unit = service_unit_name(name);
    std::string path;
    bool found = false;
    if (!load_unit(m, unit.unit, &path, &found))
        return nullptr;
    if (found) {
        *result = CreateResult::exists;
        fail(EEXIST, "The unit " + unit.unit + " is already installed");
        return nullptr;
    }
    if (!change_unit(unit, {UnitChangeKind::install, name, binary_path, 0})) {
        if (platform_last_error().code == EEXIST)
            *result = CreateResult::exists;
        return nullptr;
    }
    if (!load_unit(m, unit.unit, &path, &found))
        return nullptr;
    // Without lingering the user's manager, and the service with it, ends at logout; the
    // install stands all the same, and service_outlives_logout() tells.
    if (m.user && !user_lingers()) {
        turn_on_lingering();
    }
    *result = CreateResult::created;
    return new_service_handle(m, name, unit.unit, path);
}

bool delete_service(void*, ServiceHandle service) {
    const Handle& h = *as_handle(service);
    return unit_file_read_own(unit_file_path(h)) &&
           change_unit(h, {UnitChangeKind::uninstall, h.name, {}, 0});
}

// The type of the job pending on the unit, "" for none. Read before the active state: a start
// job that is gone by then has either made the unit active or failed.
std::string pending_job_type(const Handle& h) {
    Reply reply;
    uint32_t id = 0;
    const char* job_path = nullptr;
    if (!get_property(h, h.object_path, unit_iface, "Job", "(uo)", &reply) ||
        sd_bus_message_read(reply.message, "(uo)", &id, &job_path) < 0 || id == 0)
        return {};
    std::string type;
    return get_string(h, job_path, job_iface, "JobType", &type) ? type : std::string();
}

bool query_status(void*, ServiceHandle service, ServiceStatus* status) {
    const Handle& h = *as_handle(service);
    std::string job = pending_job_type(h);
    std::string active;
    std::string sub;
    uint64_t timeout = 0;
    if (!get_string(h, h.object_path, unit_iface, "ActiveState", &active) ||
        !get_string(h, h.object_path, unit_iface, "SubState", &sub) ||
        !get_u64(h, h.object_path, service_iface, "TimeoutStartUSec", &timeout))
        return false;
    std::optional<uint32_t> state = unit_service_state(active, job);
    if (!state)
        return fail(EPROTO, "The unit " + h.unit + " is in the unknown state " + active);
    status->state = *state;
    status->checkpoint = *state == SERVICE_START_PENDING ? unit_checkpoint(sub) : 0;
    status->wait_hint_ms = unit_wait_hint_ms(timeout);
    return true;
}

// systemd passes no arguments to a service it starts.
bool start(void*, ServiceHandle service, int, const char**) {
    const Handle& h = *as_handle(service);
    return change_unit(h, {UnitChangeKind::start, h.name, {}, 0});
}

bool send_stop(void*, ServiceHandle service) {
    const Handle& h = *as_handle(service);
    return change_unit(h, {UnitChangeKind::stop, h.name, {}, 0});
}

// There is no buffer to size: the probe checks that the unit answers.
bool probe_config(void*, ServiceHandle service, size_t* size) {
    const Handle& h = *as_handle(service);
    std::string load_state;
    if (!get_string(h, h.object_path, unit_iface, "LoadState", &load_state))
        return false;
    *size = 1;
    return true;
}

// The executable of the unit's first ExecStart line, empty when it has none (a masked unit).
bool exec_start_path(const Handle& h, std::string* out) {
    Reply reply;
    if (!get_property(h, h.object_path, service_iface, "ExecStart", "a(sasbttttuii)", &reply))
        return false;
    out->clear();
    int r = sd_bus_message_enter_container(reply.message, 'a', "(sasbttttuii)");
    if (r > 0)
        r = sd_bus_message_enter_container(reply.message, 'r', "sasbttttuii");
    const char* path = nullptr;
    if (r > 0)
        r = sd_bus_message_read(reply.message, "s", &path);
    if (r < 0)
        return fail(-r, "Unreadable ExecStart of " + h.unit);
    if (path)
        *out = path;
    return true;
}

// The path our unit file names, for a unit systemd reports no command line of (a masked one).
std::string unit_file_binary_path_or_empty(const Handle& h) {
    std::optional<std::string> text = unit_file_read_own(unit_file_path(h));
    std::optional<std::string> path = text ? unit_file_binary_path(*text) : std::nullopt;
    return path ? *path : std::string();
}

bool query_config(void*, ServiceHandle service, size_t, ServiceConfig* config) {
    const Handle& h = *as_handle(service);
    std::string file_state;
    if (!exec_start_path(h, &config->binary_path) ||
        !get_string(h, h.object_path, unit_iface, "UnitFileState", &file_state))
        return false;
    if (config->binary_path.empty())
        config->binary_path = unit_file_binary_path_or_empty(h);
    config->start_type = unit_start_type(file_state);
    // An enabled unit of a user's manager starts at boot only while the user lingers.
    if (h.user && config->start_type == SERVICE_AUTO_START && !user_lingers())
        config->start_type = SERVICE_DEMAND_START;
    return true;
}

bool change_config(void*, ServiceHandle service, const ServiceConfigChange& change) {
    const Handle& h = *as_handle(service);
    if (change.binary_path &&
        (!unit_file_text(h.name, *change.binary_path, h.user) ||
         !change_unit(h, {UnitChangeKind::repoint, h.name, *change.binary_path, 0})))
        return false;
    if (change.start_type && *change.start_type != SERVICE_AUTO_START &&
        *change.start_type != SERVICE_DEMAND_START && *change.start_type != SERVICE_DISABLED)
        return fail(EINVAL, "Unknown start type " + std::to_string(*change.start_type));
    return !change.start_type ||
           change_unit(h, {UnitChangeKind::start_type, h.name, {}, *change.start_type});
}

void close_handle(void*, ServiceHandle handle) {
    Handle* h = as_handle(handle);
    if (!h->is_service)
        sd_bus_flush_close_unref(h->bus);
    delete h;
}

void sleep_ms(void*, uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t tick_ms(void*) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

bool systemd_make_unit_change(const UnitChange& change) {
    sd_bus* bus = nullptr;
    if (int r = sd_bus_open_system(&bus); r < 0)
        return fail(-r, "Cannot connect to the system service manager: " + platform_error_text(-r));
    sd_bus_set_method_call_timeout(bus, kBusCallTimeoutUsec);
    Handle h{bus, false, true, change.name, service_unit_name(change.name), {}};
    bool ok = make_change(h, change);
    sd_bus_flush_close_unref(bus);
    return ok;
}

std::optional<bool> service_use_user_manager() {
    const char* choice = getenv("VORA_SERVICE_MANAGER");
    if (!choice || !*choice)
        return false;
    std::string c = choice;
    if (c == "user" || c == "system")
        return c == "user";
    platform_set_error(EINVAL,
                       "VORA_SERVICE_MANAGER must be \"system\" or \"user\", not \"" + c + "\"");
    return std::nullopt;
}

bool service_outlives_logout() {
    std::optional<bool> user = service_use_user_manager();
    return !user || !*user || user_lingers();
}

std::string service_unit_dir(bool user_manager) {
    if (!user_manager)
        return "/usr/local/lib/systemd/system";
    const char* data = getenv("XDG_DATA_HOME");
    std::string base = data && data[0] == '/' ? data : home_dir() + "/.local/share";
    return base + "/systemd/user";
}

const ServiceOps& service_platform_ops() {
    static const ServiceOps ops{nullptr,        open_manager, open_service,  create_service,
                                delete_service, query_status, start,         send_stop,
                                probe_config,   query_config, change_config, close_handle,
                                sleep_ms,       tick_ms};
    return ops;
}
