// The service-manager primitives that the service operations are written over, so that the
// same algorithms drive the Win32 manager, systemd and the tests' simulated manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
// Access rights, with the Win32 values (windows.h has them on Windows).
constexpr uint32_t SC_MANAGER_CONNECT = 1;
constexpr uint32_t SC_MANAGER_CREATE_SERVICE = 2;
constexpr uint32_t SERVICE_QUERY_CONFIG = 1;
constexpr uint32_t SERVICE_CHANGE_CONFIG = 2;
constexpr uint32_t SERVICE_QUERY_STATUS = 4;
constexpr uint32_t SERVICE_START = 0x10;
constexpr uint32_t SERVICE_STOP = 0x20;
constexpr uint32_t SERVICE_ALL_ACCESS = 0xF01FF;

// Service states.
constexpr uint32_t SERVICE_STOPPED = 1;
constexpr uint32_t SERVICE_START_PENDING = 2;
constexpr uint32_t SERVICE_STOP_PENDING = 3;
constexpr uint32_t SERVICE_RUNNING = 4;
constexpr uint32_t SERVICE_CONTINUE_PENDING = 5;
constexpr uint32_t SERVICE_PAUSE_PENDING = 6;
constexpr uint32_t SERVICE_PAUSED = 7;

// Start types.
constexpr uint32_t SERVICE_AUTO_START = 2;
constexpr uint32_t SERVICE_DEMAND_START = 3;
constexpr uint32_t SERVICE_DISABLED = 4;
#endif

// A start type that a back end cannot express as one of the three above (a systemd unit that
// is static, linked, generated ...).
constexpr uint32_t SERVICE_START_OTHER = 0x100;

// An open manager or service; what it points at belongs to the back end.
using ServiceHandle = void*;

struct ServiceStatus {
    uint32_t state = 0;
    uint32_t checkpoint = 0;
    uint32_t wait_hint_ms = 0;
};

struct ServiceConfig {
    std::string binary_path;
    uint32_t start_type = 0;
};

// A configuration change: the fields left empty stay as they are.
struct ServiceConfigChange {
    std::optional<std::string> binary_path;
    std::optional<uint32_t> start_type;
};

enum class CreateResult { created, exists, failed };

// Every primitive that fails sets the thread's last error (platform/last_error.h) to describe
// the failure. `self` is the back end's own state, passed back to each call.
struct ServiceOps {
    void* self = nullptr;
    ServiceHandle (*open_manager)(void* self, uint32_t rights);
    ServiceHandle (*open_service)(void* self, ServiceHandle manager, const std::string& name,
                                  uint32_t rights);
    // Null on failure, with `result` telling an existing service from other failures.
    ServiceHandle (*create_service)(void* self, ServiceHandle manager, const std::string& name,
                                    const std::string& binary_path, CreateResult* result);
    bool (*delete_service)(void* self, ServiceHandle service);
    bool (*query_status)(void* self, ServiceHandle service, ServiceStatus* status);
    bool (*start)(void* self, ServiceHandle service, int argc, const char** argv);
    bool (*send_stop)(void* self, ServiceHandle service);
    // The size probe of the configuration query: false when it fails for another reason than
    // the missing buffer.
    bool (*probe_config)(void* self, ServiceHandle service, size_t* size);
    bool (*query_config)(void* self, ServiceHandle service, size_t size, ServiceConfig* config);
    bool (*change_config)(void* self, ServiceHandle service, const ServiceConfigChange& change);
    void (*close)(void* self, ServiceHandle handle);
    void (*sleep_ms)(void* self, uint32_t ms);
    // A millisecond clock that may wrap around, as GetTickCount does.
    uint32_t (*tick_ms)(void* self);
};
