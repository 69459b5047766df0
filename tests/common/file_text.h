// Whole files as text, for checking what a test's subject wrote.
#pragma once

#include <filesystem>
#include <string>

// The file's bytes; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
