#include "ravodu/machine_facts.h"

#include "platform/whole_file.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

std::string machine_host_name() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

std::string machine_id() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::istringstream in(read_whole_file(path, nullptr, FinalLink::follow).value_or(""));
        std::string id;
        if (in >> id)
            return id;
    }
    return "unknown";
}

std::string machine_addresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return "unknown";
    std::string out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                  sizeof text);
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    freeifaddrs(list);
    return out.empty() ? "none" : out;
}

std::string machine_system() {
    utsname u{};
    uname(&u);
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::tm machine_local_time(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
