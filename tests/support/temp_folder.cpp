/*
 * Creates the folder with mkdtemp, under the given base or the temporary directory.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path MakeTempFolder(const std::string& prefix, const fs::path& base) {
    const char* tmp = getenv("TMPDIR");
    const fs::path under = !base.empty() ? base : fs::path(tmp && *tmp ? tmp : "/tmp");
    std::string pattern = (under / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the unique ending into pattern itself, which then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder for " + prefix);
    return pattern;
}
