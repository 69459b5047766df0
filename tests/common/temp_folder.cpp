#include "temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#ifdef _WIN32
#include "platform/temp_dir.h"

#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has no mkdtemp: the process id and a count make the name, and creating the folder
// fails where it is taken already.
fs::path MakeTempFolder(const std::string& prefix) {
    const fs::path base = platform_temp_dir();
    static int made = 0;
    for (int attempt = 0; attempt < 100 && !base.empty(); ++attempt) {
        fs::path folder = base / (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(++made));
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
    }
    throw std::runtime_error("no temporary folder for " + prefix);
}
#else
fs::path MakeTempFolder(const std::string& prefix) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder for " + prefix);
    return pattern;
}
#endif
