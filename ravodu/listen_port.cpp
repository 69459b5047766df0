#include "ravodu/listen_port.h"

#include "ravodu/machine_facts.h"
#include "ravodu/server_data.h"

#include <algorithm>
#include <strings.h>

namespace {

bool names_this_machine(const ServerMember& m, const std::vector<std::string>& own_names) {
    return m.host && std::any_of(own_names.begin(), own_names.end(), [&](const std::string& n) {
               return strcasecmp(n.c_str(), m.host->c_str()) == 0;
           });
}

int own_member(const ServerDataLines& lines, const std::vector<std::string>& own_names) {
    for (int m = 0; m < lines.count; ++m)
        if (names_this_machine(lines.entry.members[m], own_names))
            return m;
    return 0;
}

// Clients skip a file they find invalid and go to another server.
std::string client_view(const ServerDataLines& lines) {
    if (server_data_valid(lines))
        return "";
    for (int m = 0; m < lines.count; ++m)
        if (!lines.entry.members[m].host)
            return "; clients ignore this server_data: member " + std::to_string(m + 1) +
                   " has no HOST line";
    return "; clients ignore this server_data: it has no HOST line";
}

} // namespace

std::optional<ListenPort> choose_listen_port(const ServerDataLines& lines,
                                             const std::vector<std::string>& own_names,
                                             std::string* error) {
    const int m = own_member(lines, own_names);
    const ServerMember& member = lines.entry.members[m];
    const std::string which = "member " + std::to_string(m + 1);
    const std::string why = lines.count > 1 && names_this_machine(member, own_names)
                                ? " (its HOST " + *member.host + " is this machine)"
                                : "";
    if (member.port < 0 || member.port > 65535) {
        if (error)
            *error = "the PORT line of " + which + " of server_data names " +
                     std::to_string(member.port) + ", outside 1 to 65535";
        return std::nullopt;
    }
    ListenPort chosen{member.port, ""};
    if (member.port == 0) {
        chosen.port = kDefaultListenPort;
        chosen.reason = "default port " + std::to_string(kDefaultListenPort) + ": " + which +
                        " of server_data names no port" + why;
    } else {
        chosen.reason = "port " + std::to_string(member.port) + " from the PORT line of " + which +
                        " of server_data" + why;
    }
    chosen.reason += client_view(lines);
    return chosen;
}

std::vector<std::string> this_machine_names() {
    std::vector<std::string> names{"localhost", "127.0.0.1"};
    if (std::string host = machine_host_name(); !host.empty())
        names.push_back(host);
    return names;
}
