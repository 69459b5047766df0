#include "temp_folder.h"

#include "platform/temp_dir.h"

#include <windows.h>

#include <stdexcept>

namespace fs = std::filesystem;

// Windows has no mkdtemp: the process id and a count make the name, and creating the folder
// fails where it is taken already.
fs::path MakeTempFolder(const std::string& prefix, const fs::path& base) {
    const fs::path under = !base.empty() ? base : fs::path(platform_temp_dir());
    static int made = 0;
    for (int attempt = 0; attempt < 100 && !under.empty(); ++attempt) {
        fs::path folder = under / (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(++made));
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
    }
    throw std::runtime_error("no temporary folder for " + prefix);
}
