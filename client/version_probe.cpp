/*
 * Sends one version request per entry, lets run_exchanges drive them together and turns each
 * exchange into a VersionProbe. The reply handler of exchange i fills replies[i], which
 * version_answer reads afterwards, so entries, exchanges and replies must keep the same order. The
 * early stop rebuilds the answers from that same state.
 */
#include "client/version_probe.h"

#include "client/protocol.h"
#include "client/request_util.h"

namespace {

// Known: every entry has finished, or an earlier-finished run of entries ends in one that is
// enough.
bool decided(const std::vector<VersionProbe>& answers, const ProbeEnough& enough) {
    // Order matters: if entry 0 is unfinished and entry 1 is already enough, this is still false,
    // because entry 0 might yet win.
    for (const VersionProbe& v : answers) {
        if (!v.finished)
            return false;
        if (enough && enough(v))
            return true;
    }
    return true;
}

} // namespace

Exchange version_exchange(const ServerEntry* entry, std::vector<unsigned char>& reply) {
    Exchange x;
    x.entry = entry;
    x.request = code_request(kReqVersion);
    x.capacity = kVersionReplyRoom;
    // Holds `reply` by reference, so the buffer must outlive the exchange.
    x.on_reply = [&reply](const unsigned char* payload, size_t length) {
        reply.assign(payload, payload + length);
        return false;
    };
    return x;
}

VersionProbe version_answer(const Exchange& x, const std::vector<unsigned char>& reply) {
    VersionProbe v;
    v.finished = x.finished;
    v.opened = x.opened;
    v.open_error = x.open_error;
    v.bound = x.bound;
    if (!x.finished || !x.opened)
        return v;
    if (!x.sent) {
        v.version = -2;
        return v;
    }
    // With no reply, -1 makes version_from_reply return before it reads the data pointer, which
    // may be null for an empty vector.
    long n = x.replies > 0 ? static_cast<long>(reply.size()) : -1;
    std::vector<char> text(kVersionReplyRoom);
    v.version = version_from_reply(reply.data(), n, text.data(), text.size());
    if (v.version >= 0)
        v.version_text = text.data();
    return v;
}

std::vector<VersionProbe> probe_versions(const std::vector<const ServerEntry*>& entries,
                                         const ProbeEnough& enough, const ProbeWaits& waits,
                                         std::optional<ExchangeClock::time_point> until) {
    // Sized once and never resized, as the handlers keep references to its elements.
    std::vector<std::vector<unsigned char>> replies(entries.size());
    std::vector<Exchange> exchanges;
    exchanges.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        exchanges.push_back(version_exchange(entries[i], replies[i]));
    auto answers = [&] {
        std::vector<VersionProbe> out;
        out.reserve(exchanges.size());
        for (size_t i = 0; i < exchanges.size(); ++i)
            out.push_back(version_answer(exchanges[i], replies[i]));
        return out;
    };
    ExchangesDone done;
    if (enough)
        done = [&](const std::vector<Exchange>&) { return decided(answers(), enough); };
    run_exchanges(exchanges, waits, until, done);
    return answers();
}
