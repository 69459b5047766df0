// The server menu of the license server pages: the known servers, each probed for its version,
// and the one chosen at start-up.
#pragma once

#include "admin/servers/server_report.h"
#include "client/version_probe.h"

#include <optional>
#include <string>
#include <vector>

// One menu item: its text and the value it stands for ("Specify a Server" has a blank value).
struct ServerChoiceItem {
    std::string text;
    std::string value;
};

// "localhost", every other discovered server, then "[]Specify a Server". `program` is the
// program's argv[0], used when the first discovery finds nothing.
std::vector<ServerChoiceItem> ServerChoiceItems(const char* program);

// One server's answer to the version request. `failure` says why there is no version.
struct ServerProbe {
    float version = -1;
    std::string version_text;
    std::string failure;
};
ServerProbe ProbeServer(const std::string& text);

// The probe of one version answer: its version, or why there is none.
ServerProbe ProbeOfAnswer(const VersionProbe& answer);

// The first entry of each server text, default ports filled in; nothing for a text that does
// not parse.
std::vector<std::optional<ServerEntry>> FirstEntries(const std::vector<std::string>& texts);

// Every server text probed at once. Without `probe_all` the answers end with the first one
// accepted (later ones may be missing); with it, every text has its answer. Probing ends by
// `until` when given: a text whose probe had not finished has a failure saying so.
std::vector<ServerProbe> ProbeServers(const std::vector<std::string>& texts, bool probe_all,
                                      std::optional<RequestClock::time_point> until = {});

// Servers older than 1.22 are not chosen.
bool ProbeAccepts(const ServerProbe& probe);

struct ServerChoices {
    std::vector<ServerChoiceItem> items;
    int chosen = 0;                    // 1-based; the last item when no server answered
    std::vector<ServerProbe> probes;   // the items probed, in order
    std::optional<ServerMessage> none; // "NO SERVERS FOUND" when no server answered
};

// The items and the first one whose server answers with 1.22 or higher. All items are probed
// side by side; probing ends once that item is known unless `probe_all` asks for every answer,
// and by `until` at the latest.
ServerChoices PrepareServerChoices(const char* program, bool probe_all = false,
                                   std::optional<RequestClock::time_point> until = {});
