#include "ravodu/server_info.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::string machine_id() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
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
    std::string path = dir.empty() ? "VORA_SERVER_INFO" : dir + "/VORA_SERVER_INFO";
    // Written under another name first, so a reader never sees half a file.
    std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << server_info_text();
        if (!out.flush()) {
            *error = "cannot write " + tmp + ": " + std::strerror(errno);
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}
