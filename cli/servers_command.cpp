// The server menu of the program, every item probed.
#include "cli/commands.h"

#include "admin/servers/server_choices.h"

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

std::string answer_text(const ServerProbe& probe) {
    return probe.failure.empty() ? probe.version_text : probe.failure;
}

} // namespace

void run_servers(const char* program, CommandOutcome& out) {
    ServerChoices choices = PrepareServerChoices(program, true);
    // Both loops run over the probes and index items with the same i, so items must match the
    // probes from the front on.
    size_t width = 0;
    for (size_t i = 0; i < choices.probes.size(); ++i)
        width = std::max(width, choices.items[i].text.size());
    Json servers = Json::array();
    for (size_t i = 0; i < choices.probes.size(); ++i) {
        const std::string& text = choices.items[i].text;
        const ServerProbe& probe = choices.probes[i];
        // chosen counts from 1, so a value of 2 marks the item at index 1, and 0 would mark
        // nothing.
        const bool chosen = static_cast<int>(i) + 1 == choices.chosen;
        std::string line = chosen ? "* " : "  ";
        // With a width of 10, a 4-byte text gets 8 spaces, so the answers line up.
        line += text + std::string(width - text.size() + 2, ' ') + answer_text(probe);
        out.lines.push_back(line);
        Json entry = {{"server", text}, {"chosen", chosen}};
        if (probe.failure.empty()) {
            entry["version"] = json_version(probe.version);
            entry["version_text"] = probe.version_text;
        } else {
            entry["failure"] = probe.failure;
        }
        servers.push_back(std::move(entry));
    }
    out.data["servers"] = std::move(servers);
    // Checked before chosen - 1 is used as an index, since without a server there is no item to
    // name.
    if (choices.none)
        fail(out, *choices.none, kExitNoServer);
    else
        out.data["chosen"] = choices.items[choices.chosen - 1].text;
}
