/*
 * Builds the server menu and picks the entry to start with. The menu texts are parsed to entries,
 * probed together for their versions, and each raw answer is turned into either a version or a
 * failure text. The first accepted probe becomes the chosen item, and when there is none the
 * closing "Specify a Server" item is chosen and a message is set. Probes, parsed entries and texts
 * are matched by index, so all of them must keep the order of the menu.
 */
#include "admin/servers/server_choices.h"

#include "client/net_error.h"
#include "client/program_servers.h"
#include "client/reply_bounds.h"
#include "client/server_spec.h"
#include "client/version_probe.h"
#include "client/vora_file.h"

#include <algorithm>

namespace {

constexpr float kLowestVersion = 1.22f;
// Version texts are cut to one character less than this, so 255 at most.
constexpr size_t kVersionRoom = 256;

// Null stands for a code without a text here; ProbeOfAnswer then leaves out the bracketed reason.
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

// Takes the negative value that stands in place of a version; codes without a case of their own
// read as no reply.
const char* version_failure(float result) {
    switch (static_cast<int>(result)) {
    case kVersionSendFailed:
        return "Version request failed";
    case kVersionOtherReply:
        return "Unexpected version reply";
    default:
        return "No version reply";
    }
}

} // namespace

std::vector<ServerChoiceItem> ServerChoiceItems(const char* program) {
    apply_vora_file();
    std::vector<ServerChoiceItem> items{{"localhost", "localhost"}};
    for (const std::string& text : program_server_texts(program))
        if (text != "localhost")
            items.push_back({text, text});
    // The blank value marks the item that names no server. PrepareServerChoices relies on it being
    // last.
    items.push_back({"[]Specify a Server", ""});
    net_init();
    return items;
}

// The checks run from the earliest stage to the latest: opening, a breached reply bound, then the
// version itself. A failed probe keeps the default version of -1.
ServerProbe ProbeOfAnswer(const VersionProbe& answer) {
    ServerProbe probe;
    if (!answer.opened) {
        const char* why = net_error_text(answer.open_error);
        probe.failure = why ? std::string("Failed to open server (") + why + ")"
                            : std::string("Failed to open server");
    } else if (answer.bound.breach != ReplyBreach::None) {
        probe.failure = reply_end_text(answer.bound);
    } else if (answer.version < 0) {
        probe.failure = version_failure(answer.version);
    } else {
        probe.version = answer.version;
        probe.version_text = answer.version_text.substr(0, kVersionRoom - 1);
    }
    return probe;
}

std::vector<std::optional<ServerEntry>> FirstEntries(const std::vector<std::string>& texts) {
    // The parser fills one shared list, so each text's first entry is copied out of it.
    std::vector<std::optional<ServerEntry>> parsed;
    for (const std::string& text : texts) {
        ServerList* list = parse_server_string(text.c_str());
        // The slot is added before the parse result is checked, so parsed[i] belongs to texts[i]
        // even when a text is invalid.
        parsed.emplace_back();
        if (list) {
            fill_default_ports(list);
            parsed.back() = list->entries[0];
            free_server_list(list);
        }
    }
    return parsed;
}

ServerProbe ProbeServer(const std::string& text) {
    return ProbeServers({text}, true).front();
}

std::vector<ServerProbe> ProbeServers(const std::vector<std::string>& texts, bool probe_all,
                                      std::optional<RequestClock::time_point> until) {
    std::vector<std::optional<ServerEntry>> parsed = FirstEntries(texts);
    std::vector<const ServerEntry*> entries;
    // These point into `parsed`, which must not change while the probes run. A text that did not
    // parse is passed as null to keep its index.
    for (const std::optional<ServerEntry>& e : parsed)
        entries.push_back(e ? &*e : nullptr);
    // Left empty with probe_all, so that no accepted answer ends the probing early.
    ProbeEnough enough;
    if (!probe_all)
        enough = [](const VersionProbe& v) { return ProbeAccepts(ProbeOfAnswer(v)); };
    std::vector<VersionProbe> answers = probe_versions(entries, enough, {}, until);
    std::vector<ServerProbe> probes;
    // Ended by `until`: the texts not finished by then have no answer.
    const bool cut = until && RequestClock::now() >= *until;
    // Stops at the first unfinished answer, so the result is an unbroken run from the first text.
    // With answers finished, unfinished, finished and no probe_all, just the first is returned; a
    // cut with probe_all returns all three.
    for (size_t i = 0; i < answers.size() && (answers[i].finished || (cut && probe_all)); ++i) {
        probes.push_back(ProbeOfAnswer(answers[i]));
        if (!answers[i].finished)
            probes.back().failure = "No version reply within the start-up time";
        // Set last, so an invalid text is reported as such and not as a time-out.
        if (!parsed[i])
            probes.back().failure = "Invalid server string";
    }
    return probes;
}

bool ProbeAccepts(const ServerProbe& probe) {
    return probe.failure.empty() && probe.version >= kLowestVersion;
}

ServerChoices PrepareServerChoices(const char* program, bool probe_all,
                                   std::optional<RequestClock::time_point> until) {
    ServerChoices choices;
    choices.items = ServerChoiceItems(program);
    // The 1-based number of "Specify a Server". With three items it is 3, the first two are
    // probed, and an accepted second probe gives chosen = 2.
    const int last = static_cast<int>(choices.items.size());
    choices.chosen = last;
    std::vector<std::string> texts;
    for (int i = 0; i + 1 < last; ++i)
        texts.push_back(choices.items[i].text);
    choices.probes = ProbeServers(texts, probe_all, until);
    auto accepted = std::find_if(choices.probes.begin(), choices.probes.end(), ProbeAccepts);
    if (accepted != choices.probes.end()) {
        choices.chosen = static_cast<int>(accepted - choices.probes.begin()) + 1;
        // Answers after the chosen one may have finished too; they are dropped so that the probes
        // end with the accepted one.
        if (!probe_all)
            choices.probes.resize(static_cast<size_t>(choices.chosen));
    }
    if (choices.chosen == last)
        choices.none =
            ServerMessage{"NO SERVERS FOUND", {"No Servers Found", "Please Specify a Server"}};
    return choices;
}
