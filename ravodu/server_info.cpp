#include "ravodu/server_info.h"

#include "platform/path.h"
#include "platform/whole_file.h"
#include "ravodu/machine_facts.h"

#include <ctime>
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
    const std::string path = platform_join_path(dir, "VORA_SERVER_INFO");
    // A reader never sees half a file.
    if (write_whole_file(path, server_info_text(), WholeFileWrite::replace, error))
        return true;
    *error = "cannot write " + path + ": " + *error;
    return false;
}
