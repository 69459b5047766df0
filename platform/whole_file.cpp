#include "platform/whole_file.h"

#include "platform/last_error.h"
#include "platform/path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kNotFollowed[] = "Is a symbolic link, which is not followed";
constexpr char kNotRegular[] = "Is not a regular file";

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
};

// Records the last error and its text in error; always false.
bool failed(int code, std::string* error, const char* text = nullptr) {
    if (text)
        platform_set_error(code, text);
    else
        platform_set_errno(code);
    if (error)
        *error = platform_last_error_text();
    return false;
}

// Whether st is a regular file; otherwise the reason, as failed() records it.
bool regular(const struct stat& st, std::string* error) {
    if (S_ISREG(st.st_mode))
        return true;
    if (S_ISDIR(st.st_mode))
        return failed(EISDIR, error);
    if (S_ISLNK(st.st_mode))
        return failed(ELOOP, error, kNotFollowed);
    return failed(EINVAL, error, kNotRegular);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The folder of path, opened, and the name in it.
struct Place {
    Fd dir;
    std::string leaf;
};

bool open_place(const std::string& path, Place& place, std::string* error) {
    std::string dir = platform_directory_of(path);
    place.leaf = path.substr(dir.size());
    if (place.leaf.empty() || place.leaf == "." || place.leaf == "..")
        return failed(EISDIR, error);
    place.dir.fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return place.dir.fd >= 0 || failed(errno, error);
}

// Creates leaf exclusively in the open folder, never through a link, holding bytes on disk
// with the given mode; removed again when any step fails.
bool create_synced(const Place& place, const std::string& leaf, std::string_view bytes,
                   std::optional<unsigned> mode, std::string* error) {
    Fd fd(openat(place.dir.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 mode ? 0600 : 0666));
    if (fd.fd < 0)
        return failed(errno, error);
    bool ok = (!mode || fchmod(fd.fd, *mode & kDataFileModeBits) == 0) && write_all(fd.fd, bytes) &&
              fsync(fd.fd) == 0;
    int err = errno;
    int closed = close(fd.fd);
    fd.fd = -1;
    if (ok && closed != 0) {
        ok = false;
        err = errno;
    }
    if (ok)
        return true;
    unlinkat(place.dir.fd, leaf.c_str(), 0);
    return failed(err, error);
}

bool replace(const Place& place, std::string_view bytes, std::optional<unsigned> mode,
             std::string* error) {
    const std::string part = "." + place.leaf + ".part";
    unlinkat(place.dir.fd, part.c_str(), 0); // left over from an interrupted write
    if (!create_synced(place, part, bytes, mode, error))
        return false;
    if (renameat(place.dir.fd, part.c_str(), place.dir.fd, place.leaf.c_str()) != 0) {
        int err = errno;
        unlinkat(place.dir.fd, part.c_str(), 0);
        return failed(err, error);
    }
    fsync(place.dir.fd);
    return true;
}

// Puts the entries of path's folder (a name just made or renamed there) on disk; best effort.
void sync_folder_of(const std::string& path) {
    Place place{Fd(-1), {}};
    if (open_place(path, place, nullptr))
        fsync(place.dir.fd);
}

// Whether size bytes are within limit; otherwise the reason, recorded.
bool within(uintmax_t size, std::size_t limit, std::string* error) {
    if (size <= limit)
        return true;
    const std::string text = "Is larger than " + std::to_string(limit) + " bytes";
    return failed(EFBIG, error, text.c_str());
}

// The file's bytes, however many the reads bring: a file that grows past limit meanwhile is
// refused as well.
bool read_all(int fd, std::string& bytes, std::size_t limit, std::string* error) {
    char buf[65536];
    for (;;) {
        if (!within(bytes.size(), limit, error))
            return false;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errno, error);
        if (n == 0)
            return true;
        bytes.append(buf, static_cast<size_t>(n));
    }
}

} // namespace

bool rename_file(const std::string& from, const std::string& to, std::string* error) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return failed(errno, error);
    sync_folder_of(to);
    return true;
}

bool something_at(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

void remove_file_quietly(const std::string& path) {
    unlink(path.c_str());
}

namespace {

// The regular file at path open for reading, with its status; -1 with the reason set.
int open_regular(const std::string& path, FinalLink link, struct stat& st, std::string* error) {
    const bool follow = link == FinalLink::follow;
    // Looked at before it is opened: opening a device can do something by itself.
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return failed(errno, error), -1;
    if (!regular(st, error))
        return -1;
    // O_NONBLOCK: what was swapped in meanwhile must not hold us up before fstat refuses it.
    int fd = open(path.c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return failed(errno, error, errno == ELOOP && !follow ? kNotFollowed : nullptr), -1;
    if (fstat(fd, &st) != 0 || !regular(st, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string* error,
                                           FinalLink link, std::size_t limit) {
    struct stat st;
    Fd fd(open_regular(path, link, st, error));
    std::string bytes;
    if (fd.fd < 0 || !within(st.st_size, limit, error) || !read_all(fd.fd, bytes, limit, error))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> read_file_part(const std::string& path, uint64_t offset,
                                          std::size_t count, std::string* error) {
    struct stat st;
    Fd fd(open_regular(path, FinalLink::refuse, st, error));
    if (fd.fd < 0)
        return std::nullopt;
    std::string bytes;
    char buf[65536];
    while (bytes.size() < count) {
        const size_t want = std::min(sizeof buf, count - bytes.size());
        ssize_t n = pread(fd.fd, buf, want, static_cast<off_t>(offset + bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed(errno, error);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

bool write_whole_file(const std::string& path, std::string_view bytes, WholeFileWrite how,
                      std::string* error, std::optional<unsigned> mode) {
    Place place{Fd(-1), {}};
    if (!open_place(path, place, error))
        return false;
    if (how == WholeFileWrite::replace)
        return replace(place, bytes, mode, error);
    if (!create_synced(place, place.leaf, bytes, mode, error))
        return false;
    fsync(place.dir.fd);
    return true;
}

std::optional<unsigned> regular_file_mode(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        platform_set_errno();
        return std::nullopt;
    }
    if (!regular(st, nullptr))
        return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 07777);
}

bool link_or_copy_file(const std::string& from, const std::string& to, std::string* error) {
    std::optional<unsigned> mode = regular_file_mode(from);
    if (!mode) {
        if (error)
            *error = platform_last_error_text();
        return false;
    }
    // Flags 0: a link at `from` gets a second name itself, its target is never reached.
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) {
        sync_folder_of(to);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK &&
        errno != ENOSYS)
        return failed(errno, error);
    std::optional<std::string> bytes = read_whole_file(from, error);
    return bytes && write_whole_file(to, *bytes, WholeFileWrite::create_new, error, *mode);
}
