#include "ravodu/server_info.h"

#include "ravodu/machine_facts.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

std::string server_info_text() {
    char date[64];
    std::tm tm = machine_local_time(std::time(nullptr));
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &tm);
    std::ostringstream s;
    s << "COMPANY: \nCONTACT: \nEMAIL: \nPHONE: \n";
    s << "HOSTNAME: " << machine_host_name() << "\n";
    s << "HOSTID: " << machine_id() << "\n";
    s << "ADDRESSES: " << machine_addresses() << "\n";
    s << "SYSTEM: " << machine_system() << "\n";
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
