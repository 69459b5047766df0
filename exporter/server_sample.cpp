/*
 * Parses server texts into targets and puts four requests to each of them. The requests of all
 * targets go into one vector of exchanges, run_exchanges works on them together until the
 * deadline, and the outcomes are read back by position. The job and vendor lists are filled
 * through the exchanges themselves, so only the version, the completion flags and the time are set
 * afterwards.
 */
#include "exporter/server_sample.h"

#include "client/server_spec.h"

#include <algorithm>
#include <mutex>

namespace {

// The parser fills one list for the whole process.
std::mutex parse_mutex;

// The pushes in sample_servers must keep to this number and their order: the exchanges of target 2
// are 8 to 11.
constexpr int kRequestsPerServer = 4;

double seconds_between(ExchangeClock::time_point from, ExchangeClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

std::optional<Target> parse_target(const std::string& text, std::string* error) {
    std::lock_guard lock(parse_mutex);
    ServerList* list = parse_server_string(text.c_str());
    if (!list) {
        *error = "Invalid server string";
        return std::nullopt;
    }
    fill_default_ports(list);
    std::optional<Target> target;
    if (server_list_count(list) > 1)
        *error = "Too many servers specified";
    else
        target = Target{text, list->entries[0]};
    // Freed while the lock is still held, and after the first entry has been copied into the
    // target.
    free_server_list(list);
    return target;
}

bool sample_up(const ServerSample& s) {
    return s.version.version >= 0 && s.running_ok && s.waiting_ok && s.vendors_ok;
}

std::vector<ServerSample> sample_servers(const std::vector<Target>& targets,
                                         ExchangeClock::time_point deadline) {
    auto start = ExchangeClock::now();
    // Sized once and not resized later, because the exchanges fill these elements in place.
    std::vector<ServerSample> samples(targets.size());
    std::vector<std::vector<unsigned char>> versions(targets.size());
    std::vector<Exchange> xs;
    xs.reserve(targets.size() * kRequestsPerServer);
    for (size_t i = 0; i < targets.size(); ++i) {
        const ServerEntry* e = &targets[i].entry;
        samples[i].server = targets[i].text;
        xs.push_back(version_exchange(e, versions[i]));
        xs.push_back(job_list_exchange(e, false, samples[i].running));
        xs.push_back(job_list_exchange(e, true, samples[i].waiting));
        xs.push_back(vendor_list_exchange(e, samples[i].vendors));
    }
    run_exchanges(xs, ExchangeWaits{}, deadline);
    for (size_t i = 0; i < targets.size(); ++i) {
        const Exchange* x = &xs[i * kRequestsPerServer];
        ServerSample& s = samples[i];
        s.version = version_answer(x[0], versions[i]);
        s.running_ok = list_complete(x[1]);
        s.waiting_ok = list_complete(x[2]);
        s.vendors_ok = list_complete(x[3]);
        // An unfinished request counts up to now: with answers after 0.2, 0.3 and 0.5 s and one
        // still open at 5 s, the result is 5.
        auto last = start;
        for (int k = 0; k < kRequestsPerServer; ++k)
            last = std::max(last, x[k].finished ? x[k].ended : ExchangeClock::now());
        s.seconds = seconds_between(start, last);
    }
    return samples;
}
