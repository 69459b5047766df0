/*
 * Creates, replaces, removes and reads unit files by path, leaving the reason for a failure in the
 * last error. New text goes to a temporary file first and gets its final name in one step, so a
 * reader sees the old file or the whole new one. Replacing and removing first go through
 * unit_file_read_own, which accepts only a regular file with our mark.
 */
#include "service/unit_files.h"

#include "platform/last_error.h"
#include "platform/whole_file.h"
#include "service/systemd_unit.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(int code, const std::string& text) {
    platform_set_error(code, text);
    return false;
}

std::string folder_of(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// Writes text into a fresh file beside `path`; its name, or empty with the last error set.
std::string write_temp(const std::string& path, const std::string& text) {
    // The temporary file lies in the same folder because link and rename cannot cross file
    // systems. The process id keeps two processes apart, and the ending, as in
    // "x.service.new-1234", is not one systemd loads as a unit.
    std::string temp = path + ".new-" + std::to_string(getpid());
    return write_whole_file(temp, text, WholeFileWrite::create_new) ? temp : std::string();
}

std::optional<std::string> read_regular(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            platform_set_errno();
            return std::nullopt;
        }
        if (n == 0)
            return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

} // namespace

bool unit_file_create(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(folder_of(path), ec);
    if (ec)
        return fail(ec.value(), "Cannot create " + folder_of(path) + ": " + ec.message());
    std::string temp = write_temp(path, text);
    if (temp.empty())
        return false;
    // Unlike rename, link fails with EEXIST when the name is taken, so the check and the placing
    // are one step. The temporary name is then dropped either way; errno is saved first because
    // unlink may change it.
    int r = link(temp.c_str(), path.c_str());
    int saved = errno;
    unlink(temp.c_str());
    return r == 0 || fail(saved, saved == EEXIST ? "The unit file " + path + " already exists"
                                                 : platform_error_text(saved));
}

bool unit_file_replace_own(const std::string& path, const std::string& text) {
    if (!unit_file_read_own(path))
        return false;
    std::string temp = write_temp(path, text);
    if (temp.empty())
        return false;
    // The rename swaps the file in one step; on failure the error is recorded before unlink can
    // overwrite errno.
    if (rename(temp.c_str(), path.c_str()) == 0)
        return true;
    platform_set_errno();
    unlink(temp.c_str());
    return false;
}

bool unit_file_remove_own(const std::string& path) {
    if (!unit_file_read_own(path))
        return false;
    if (unlink(path.c_str()) == 0)
        return true;
    platform_set_errno();
    return false;
}

std::optional<std::string> unit_file_read_own(const std::string& path) {
    // O_NOFOLLOW turns a link at the end of the path into ELOOP, reported below as EPERM.
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
    // regular-file test then refuses.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT)
            fail(err, "There is no unit file " + path);
        else if (err == ELOOP)
            fail(EPERM, "The unit file " + path + " is not a regular file");
        else
            fail(err, "Cannot read the unit file " + path + ": " + platform_error_text(err));
        return std::nullopt;
    }
    struct stat st;
    std::optional<std::string> text;
    // The test is made on the open descriptor, so the file examined is the very one that is read,
    // even if the path is changed meanwhile.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        text = read_regular(fd);
    else
        fail(EPERM, "The unit file " + path + " is not a regular file");
    close(fd);
    if (text && !unit_file_is_ours(*text)) {
        fail(EPERM, "The unit file " + path + " was not written by the VORA License Manager");
        return std::nullopt;
    }
    return text;
}
