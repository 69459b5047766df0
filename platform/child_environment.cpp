/*
 * Builds the list in two passes: entries of ours that survive the filter, in their order, then the
 * changes that carry a value. Ours A=1 and B=2 with changes A=3 and B give only A=3.
 */
#include "platform/child_environment.h"

#include <algorithm>

namespace {

// Without an equals sign, find gives npos and substr returns the whole entry, so a bare NAME works
// too.
std::string name_of(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

} // namespace

std::vector<std::string> child_environment(const std::vector<std::string>& ours,
                                           const std::vector<std::string>& changes,
                                           const std::vector<std::string>& unset_prefixes) {
    // Prefixes match the start of a name, changes the whole name. The prefixes are not applied to
    // the changes themselves.
    auto dropped = [&](const std::string& entry) {
        const std::string name = name_of(entry);
        return std::any_of(unset_prefixes.begin(), unset_prefixes.end(),
                           [&](const std::string& p) { return name.starts_with(p); }) ||
               std::any_of(changes.begin(), changes.end(),
                           [&](const std::string& c) { return name_of(c) == name; });
    };
    std::vector<std::string> out;
    for (const std::string& e : ours)
        if (!dropped(e))
            out.push_back(e);
    for (const std::string& c : changes)
        if (c.find('=') != std::string::npos)
            out.push_back(c);
    return out;
}
