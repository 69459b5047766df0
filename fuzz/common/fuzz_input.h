// Helpers shared by the fuzz targets: an in-memory file reached by path, and fields cut from one
// input at its zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One memfd for the whole run, named by a /proc/self/fd path for readers that open a path.
struct FuzzFile {
    int fd = -1;
    std::string path;

    FuzzFile();
    void fill(const uint8_t* data, size_t size);
};

// The input cut at zero bytes into at most `count` fields; missing fields are empty, and the
// last field keeps whatever zero bytes follow.
std::vector<std::string> fuzz_fields(const uint8_t* data, size_t size, size_t count);

// Stops the run when a property the code promises does not hold.
void fuzz_require(bool holds, const char* what);
