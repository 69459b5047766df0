/*
 * Finds leftover temporaries beside an output path by their full name pattern and hands each to
 * remove_if_unused, which decides whether it may go.
 */
#include "archive/pack_temp.h"

#include "archive/pack_files.h"
#include "platform/path.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool is_pack_temporary(const std::string& name, const std::string& leaf) {
    const std::string prefix = leaf + pack_temp_infix;
    if (name.size() != prefix.size() + pack_temp_suffix || name.compare(0, prefix.size(), prefix))
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

void remove_stale_temporaries(const std::string& out_path) {
    const std::string dir = platform_directory_of(out_path);
    // Needs dir to be the leading part of out_path with its separator: "out/app" gives "app" only
    // when dir is "out/".
    const std::string leaf = out_path.substr(dir.size());
    std::error_code failed;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), failed);
    // Errors land in failed instead of throwing, and end the sweep quietly.
    for (; !failed && it != fs::directory_iterator(); it.increment(failed)) {
        if (is_pack_temporary(it->path().filename().string(), leaf))
            remove_if_unused(it->path().string());
    }
}
