/*
 * Copies a file's raw bytes into a string through a stream buffer.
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
