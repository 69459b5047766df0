// Whole files as text: fixtures a test writes and what its subject wrote.
#pragma once

#include <filesystem>
#include <string>

// The file's bytes; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's contents by bytes.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
