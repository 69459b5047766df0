#include "platform/whole_file.h"

#include "platform/last_error.h"
#include "platform/path.h"
#include "platform/synced_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Records err as the last error and its text in error; always false.
bool failed(int err, std::string* error) {
    platform_set_errno(err);
    if (error)
        *error = platform_error_text(err);
    return false;
}

bool write_in_place(const std::string& path, std::string_view bytes, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return failed(errno, error);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    int err = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok)
        return true;
    remove_file_quietly(path);
    return failed(err, error);
}

bool replace(const std::string& path, std::string_view bytes, std::string* error) {
    const std::string part = path + ".part";
    remove_file_quietly(part); // left over from an interrupted write
    if (!platform_write_synced(part, std::string(bytes)))
        return failed(platform_last_error().code, error);
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        int err = errno;
        remove_file_quietly(part);
        return failed(err, error);
    }
    platform_sync_dir(platform_directory_of(path));
    return true;
}

} // namespace

void remove_file_quietly(const std::string& path) {
    std::remove(path.c_str());
}

std::optional<std::string> read_whole_file(const std::string& path, std::string* error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        failed(errno, error);
        return std::nullopt;
    }
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        bytes.append(buf, n);
    if (std::ferror(f.get())) {
        failed(errno, error);
        return std::nullopt;
    }
    return bytes;
}

bool write_whole_file(const std::string& path, std::string_view bytes, WholeFileWrite how,
                      std::string* error) {
    return how == WholeFileWrite::replace ? replace(path, bytes, error)
                                          : write_in_place(path, bytes, error);
}
