// Writes past a few bytes fail while one of these lives, as they would on a full disk, for root
// too (a file size limit: EFBIG, "File too large"). Child processes inherit it.
#pragma once

#include <csignal>
#include <cstddef>
#include <sys/resource.h>

struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(std::size_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};
