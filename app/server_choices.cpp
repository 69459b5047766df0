/*
 * Collects the servers to offer in a menu and probes them for the one to select at start. The
 * items run from localhost through the discovered servers to a closing entry for a typed server,
 * and probing follows that order. Building the items also calls net_init, so it has to precede the
 * probes. If no server passes, the closing entry is selected and a message is supplied.
 */
#include "app/server_choices.h"

#include "client/net_error.h"
#include "client/server_discovery.h"
#include "client/server_spec.h"
#include "client/vora_file.h"

#include <algorithm>

namespace {

constexpr double kProbeWait = 5.0;
constexpr float kLowestVersion = 1.22f;
constexpr size_t kVersionRoom = 256;

// Null for a code without wording here; the caller then leaves out the bracketed reason.
const char* net_error_text(int code) {
    switch (code) {
    case kNetErrResolve:
        return "host name not found";
    case kNetErrConnect:
        return "connection failed";
    case kNetErrTimeout:
        return "timed out";
    case kNetErrBadPort:
        return "bad port";
    case kNetErrClosed:
        return "closed by the server";
    case kNetErrRecv:
    case kNetErrSend:
        return "transfer failed";
    default:
        return nullptr;
    }
}

const char* version_failure(float result) {
    if (result == -2)
        return "Version request failed";
    if (result == -4)
        return "Unexpected version reply";
    return "No version reply";
}

std::vector<std::string> discovered_texts(const char* program) {
    ServerList* list = discover_servers(nullptr, DISCOVER_FILES | DISCOVER_ENV);
    // The second search, which takes the program name, runs only when the first returns no list.
    if (!list)
        list = discover_servers(program ? program : "", DISCOVER_FILES | DISCOVER_CWD);
    std::vector<std::string> texts;
    if (!list)
        return texts;
    fill_default_ports(list);
    for (int i = 0; i < server_list_count(list); ++i)
        texts.emplace_back(server_entry_text(&list->entries[i]));
    free_server_list(list);
    return texts;
}

} // namespace

std::vector<ServerChoiceItem> ServerChoiceItems(const char* program) {
    apply_vora_file();
    std::vector<ServerChoiceItem> items{{"localhost", "localhost"}};
    for (const std::string& text : discovered_texts(program))
        if (text != "localhost")
            items.push_back({text, text});
    items.push_back({"[]Specify a Server", ""});
    net_init();
    return items;
}

ServerProbe ProbeServer(const std::string& text) {
    ServerProbe probe;
    ServerList* list = parse_server_string(text.c_str());
    if (!list) {
        probe.failure = "Invalid server string";
        return probe;
    }
    fill_default_ports(list);
    // Discards an error left from earlier, so that the one read after a failed open belongs to
    // this attempt.
    net_take_error();
    Connection* conn = open_server(&list->entries[0], -1, kProbeWait, kProbeWait, nullptr);
    free_server_list(list);
    if (!conn) {
        const char* why = net_error_text(net_take_error());
        probe.failure = why ? std::string("Failed to open server (") + why + ")"
                            : std::string("Failed to open server");
        return probe;
    }
    char version[kVersionRoom];
    probe.version = query_server_version(conn, version, sizeof version);
    if (probe.version < 0)
        probe.failure = version_failure(probe.version);
    else
        probe.version_text = version;
    return probe;
}

bool ProbeAccepts(const ServerProbe& probe) {
    // A server that answers 1.21 has no failure text yet is still turned down.
    return probe.failure.empty() && probe.version >= kLowestVersion;
}

ServerChoices PrepareServerChoices(const char* program, bool probe_all) {
    ServerChoices choices;
    choices.items = ServerChoiceItems(program);
    const int last = static_cast<int>(choices.items.size());
    // Positions count from 1, so the size is also the position of the closing entry. With
    // localhost, one found server and that entry, last is 3; the loop probes indexes 0 and 1, and
    // success at index 1 gives chosen = 2.
    choices.chosen = last;
    for (int i = 0; i + 1 < last; ++i) {
        choices.probes.push_back(ProbeServer(choices.items[i].text));
        // The first accepted server keeps the choice; with probe_all the rest are still probed,
        // for their results alone.
        if (choices.chosen == last && ProbeAccepts(choices.probes.back())) {
            choices.chosen = i + 1;
            if (!probe_all)
                break;
        }
    }
    if (choices.chosen == last)
        choices.none =
            ServerMessage{"NO SERVERS FOUND", {"No Servers Found", "Please Specify a Server"}};
    return choices;
}
