/*
 * Gives the fuzz targets their input as a file or as strings, and turns a broken property into an
 * abort, which the fuzzer records as a crash. The file lives in memory and is rewritten for each
 * input.
 */
#include "fuzz/common/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

FuzzFile::FuzzFile() {
    fd = memfd_create("fuzz-input", 0);
    fuzz_require(fd >= 0, "memfd_create");
    path = "/proc/self/fd/" + std::to_string(fd);
}

void FuzzFile::fill(const uint8_t* data, size_t size) {
    // Emptied first, or a shorter input would keep the tail of a longer one before it.
    fuzz_require(ftruncate(fd, 0) == 0, "ftruncate");
    fuzz_require(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size), "pwrite");
}

std::vector<std::string> fuzz_fields(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> fields(count);
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    // With count 3, the bytes a, 0, b give "a" and "b"; start is then 4, past the size of 3, so
    // the third field stays empty.
    for (size_t i = 0; i < count && start <= size; ++i) {
        size_t end = start;
        if (i + 1 < count)
            while (end < size && text[end] != '\0')
                ++end;
        else
            end = size;
        fields[i].assign(text + start, end - start);
        start = end + 1;
    }
    return fields;
}

void fuzz_require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}
