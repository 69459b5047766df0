/*
 * Reads and writes whole files in binary mode, so that line ends and other bytes pass through
 * unchanged.
 */
#include "file_text.h"

#include <fstream>
#include <sstream>

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
