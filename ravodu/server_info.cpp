#include "ravodu/server_info.h"

#include "platform/path.h"
#include "platform/whole_file.h"

#include <arpa/inet.h>
#include <ctime>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::string machine_id() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::optional<std::string> text = read_whole_file(path);
        std::istringstream in(text.value_or(""));
        std::string id;
        if (in >> id)
            return id;
    }
    return "unknown";
}

std::string addresses() {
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

} // namespace

std::string server_info_text() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    utsname u{};
    uname(&u);
    char date[64];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &tm);
    std::ostringstream s;
    s << "COMPANY: \nCONTACT: \nEMAIL: \nPHONE: \n";
    s << "HOSTNAME: " << host << "\n";
    s << "HOSTID: " << machine_id() << "\n";
    s << "ADDRESSES: " << addresses() << "\n";
    s << "SYSTEM: " << u.sysname << " " << u.release << " " << u.machine << "\n";
    s << "DATE: " << date << "\n";
    return s.str();
}

bool write_server_info(const std::string& dir, std::string* error) {
    const std::string path = platform_join_path(dir, "VORA_SERVER_INFO");
    // A reader never sees half a file.
    if (write_whole_file(path, server_info_text(), WholeFileWrite::replace, error))
        return true;
    *error = "cannot write " + path + ": " + *error;
    return false;
}
