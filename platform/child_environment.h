// The environment a child program is given, from ours and the changes a run asks for.
#pragma once

#include <string>
#include <vector>

// `ours` (NAME=value entries) less every entry whose name starts with one of unset_prefixes or
// is named in changes, then each NAME=value of changes. A NAME alone in changes only removes.
std::vector<std::string> child_environment(const std::vector<std::string>& ours,
                                           const std::vector<std::string>& changes,
                                           const std::vector<std::string>& unset_prefixes);
