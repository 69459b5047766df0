#include "ravodu/machine_facts.h"

#include "platform/socket.h"
#include "platform/win32/wide.h"

#include <windows.h>

std::string machine_host_name() {
    char host[256] = {};
    if (!platform_net_init() || gethostname(host, sizeof host - 1) != 0)
        return {};
    return host;
}

std::string machine_id() {
    // The installation's GUID, which Windows keeps for exactly this.
    wchar_t guid[64] = {};
    DWORD size = sizeof guid;
    LSTATUS r = RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography",
                             L"MachineGuid", RRF_RT_REG_SZ, nullptr, guid, &size);
    return r == ERROR_SUCCESS && guid[0] ? platform_utf8(guid) : "unknown";
}

std::string machine_addresses() {
    std::string host = machine_host_name();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return "unknown";
    std::string out;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text,
                  sizeof text);
        if (out.find(text) == std::string::npos)
            out += (out.empty() ? "" : " ") + std::string(text);
    }
    freeaddrinfo(found);
    return out.empty() ? "none" : out;
}

std::string machine_system() {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
        return "Windows x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64:
        return "Windows aarch64";
    case PROCESSOR_ARCHITECTURE_INTEL:
        return "Windows i686";
    default:
        return "Windows";
    }
}

std::tm machine_local_time(std::time_t t) {
    std::tm tm{};
    localtime_s(&tm, &t);
    return tm;
}
