#include "service/systemd_unit.h"

#include "platform/last_error.h"
#include "platform/text.h"
#include "service/service_ops.h"
#include "service/service_program.h"

#include <cerrno>
#include <limits>

namespace {

bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The unit file parser joins a line ending in a backslash with the next one and strips
// trailing white space from values.
bool safe_line_end(const std::string& s) {
    return s.empty() || (s.back() != '\\' && s.back() != ' ' && s.back() != '\t');
}

// Specifiers start with '%'.
std::string escape_specifiers(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

// The executable of a command line as one quoted word, so that spaces and the other
// executable prefixes ("-", "@", "+" ...) keep no meaning of their own; ":" turns off the
// expansion of environment variables, so that a "$" in the path stays itself.
std::string quote_command_word(const std::string& s) {
    return ":\"" + escape_specifiers(s) + "\"";
}

// systemd refuses an executable whose name holds quotes or backslashes.
bool has_quote_or_backslash(const std::string& s) {
    return s.find_first_of("\"'\\") != std::string::npos;
}

std::string directory_of(const std::string& path) {
    size_t cut = path.rfind('/');
    return cut == 0 ? "/" : path.substr(0, cut);
}

// The homes stay hidden: a home folder that holds the server (as the administrator's setting
// allows) is all the service sees of them. `dir` is escaped already.
std::string home_lines(const std::string& dir) {
    return path_under_home(dir) ? "ProtectHome=tmpfs\nBindPaths=\"" + dir + "\"\n"
                                : "ProtectHome=yes\n";
}

// What only the system manager can set up everywhere: a user's manager makes these mounts in
// a user namespace, where the kernel refuses some of them on many machines (nested containers
// above all), and the unit would not start at all; nor may it attach the socket and address
// filters.
std::string system_only_lines(const std::string& dir) {
    return "User=" + std::string(kServiceUser) + "\nGroup=" + kServiceUser + "\n" +
           home_lines(dir) +
           "PrivateTmp=yes\n"
           "ProtectKernelTunables=yes\n"
           "ProtectKernelLogs=yes\n"
           // Its own System V IPC and message queues, and its own /dev/shm: PrivateDevices
           // brings in the host's, which every local user may write.
           "PrivateIPC=yes\n"
           "TemporaryFileSystem=/dev/shm:mode=1777,nosuid,nodev,noexec\n"
           // The license server needs no system bus: sd_notify goes to the manager's notify
           // socket.
           "InaccessiblePaths=-/run/dbus\n"
           // Its port comes from server_data, which a license administrator may replace with
           // a license that names another port without the unit being written again; the
           // ports below 1024 are beyond it without capabilities anyway.
           "SocketBindAllow=tcp:1024-65535\n"
           "SocketBindDeny=any\n";
}

// What systemd offers to confine a network daemon: it may write its own folder only, reach
// no devices, kernel settings, other users' files or processes, and keeps no privilege.
std::string sandbox_lines(const std::string& dir, bool user_manager) {
    return (user_manager ? std::string() : system_only_lines(dir)) +
           // The log and whatever else it writes: its user and group (the license
           // administrators, in the setgid folder the package makes), not every local user.
           "UMask=0027\n"
           "NoNewPrivileges=yes\n"
           "ProtectSystem=strict\n"
           "ReadWritePaths=\"" +
           dir +
           "\"\n"
           "PrivateDevices=yes\n"
           "PrivateUsers=yes\n"
           "PrivateMounts=yes\n"
           "ProtectHostname=yes\n"
           "ProtectClock=yes\n"
           "ProtectKernelModules=yes\n"
           "ProtectControlGroups=yes\n"
           "ProtectProc=invisible\n"
           "ProcSubset=pid\n"
           "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n"
           "RestrictNamespaces=yes\n"
           "RestrictRealtime=yes\n"
           "RestrictSUIDSGID=yes\n"
           "LockPersonality=yes\n"
           "MemoryDenyWriteExecute=yes\n"
           "RemoveIPC=yes\n"
           "KeyringMode=private\n"
           "DevicePolicy=closed\n"
           "CapabilityBoundingSet=\n"
           "SystemCallArchitectures=native\n"
           "SystemCallFilter=@system-service\n"
           "SystemCallFilter=~@privileged @resources\n"
           // A refused call fails instead of killing one thread, which leaves a process
           // that can no longer stop (a leak checker's tracer at exit, say).
           "SystemCallErrorNumber=EPERM\n";
}

std::optional<std::string> invalid(const std::string& why) {
    platform_set_error(EINVAL, why);
    return std::nullopt;
}

} // namespace

std::string service_unit_name(const std::string& service_name) {
    std::string stem;
    bool gap = false;
    for (char c : service_name) {
        if (!is_alnum(c)) {
            gap = true;
            continue;
        }
        if (gap && !stem.empty())
            stem += '-';
        gap = false;
        stem += lower(c);
    }
    return stem.empty() ? std::string() : stem + ".service";
}

std::optional<std::string> unit_file_text(const std::string& service_name,
                                          const std::string& binary_path, bool user_manager) {
    if (service_unit_name(service_name).empty())
        return invalid("The service name \"" + service_name + "\" gives no unit name");
    if (has_control_character(service_name) || !safe_line_end(service_name))
        return invalid("The service name cannot be written into a unit file");
    if (binary_path.empty() || binary_path[0] != '/')
        return invalid("The service's binary path must be absolute: " + binary_path);
    std::string dir = directory_of(binary_path);
    if (has_control_character(binary_path) || has_quote_or_backslash(binary_path) ||
        !safe_line_end(dir))
        return invalid("The binary path cannot be written into a unit file: " + binary_path);
    std::string target = user_manager ? "default.target" : "multi-user.target";
    return std::string(kUnitFileMark) +
           "\n"
           "[Unit]\n"
           "Description=" +
           escape_specifiers(service_name) +
           "\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           quote_command_word(binary_path) +
           "\n"
           "WorkingDirectory=" +
           escape_specifiers(dir) + "\n" + sandbox_lines(escape_specifiers(dir), user_manager) +
           "\n"
           "[Install]\n"
           "WantedBy=" +
           target + "\n";
}

bool unit_file_is_ours(const std::string& text) {
    return text.starts_with(std::string(kUnitFileMark) + "\n");
}

std::optional<std::string> unit_file_binary_path(const std::string& text) {
    const std::string key = "\nExecStart=";
    size_t start = text.find(key);
    if (start == std::string::npos)
        return std::nullopt;
    start += key.size();
    start += text.compare(start, 1, ":") == 0; // the files of earlier versions have no ':'
    if (text.compare(start, 1, "\"") != 0)
        return std::nullopt;
    size_t end = text.find("\"\n", ++start);
    if (end == std::string::npos)
        return std::nullopt;
    std::string path;
    for (size_t i = start; i < end; ++i) {
        path += text[i];
        if (text[i] == '%' && i + 1 < end && text[i + 1] == '%')
            ++i;
    }
    return path;
}

std::optional<uint32_t> unit_service_state(const std::string& active_state,
                                           const std::string& job_type) {
    if (active_state == "inactive" || active_state == "failed") {
        bool start_queued = !job_type.empty() && job_type != "stop";
        return start_queued ? SERVICE_START_PENDING : SERVICE_STOPPED;
    }
    if (active_state == "activating")
        return SERVICE_START_PENDING;
    if (active_state == "deactivating")
        return SERVICE_STOP_PENDING;
    if (active_state == "active" || active_state == "reloading" || active_state == "refreshing")
        return job_type == "stop" ? SERVICE_STOP_PENDING : SERVICE_RUNNING;
    return std::nullopt;
}

uint32_t unit_checkpoint(const std::string& sub_state) {
    if (sub_state == "condition")
        return 1;
    if (sub_state == "start-pre")
        return 2;
    if (sub_state == "start")
        return 3;
    if (sub_state == "start-post")
        return 4;
    return 0;
}

uint32_t unit_wait_hint_ms(uint64_t timeout_start_usec) {
    uint64_t ms = timeout_start_usec / 1000;
    uint64_t longest = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(ms > longest ? longest : ms);
}

uint32_t unit_start_type(const std::string& unit_file_state) {
    if (unit_file_state == "enabled" || unit_file_state == "enabled-runtime")
        return SERVICE_AUTO_START;
    if (unit_file_state == "disabled")
        return SERVICE_DEMAND_START;
    if (unit_file_state == "masked" || unit_file_state == "masked-runtime")
        return SERVICE_DISABLED;
    return SERVICE_START_OTHER;
}
