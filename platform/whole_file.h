// Files read and written whole, byte for byte: the one way this system opens and replaces the
// files an administrator's action touches (licenses and their backups, the request, the key
// file, copies of the log). It is safe where the folder is shared with other accounts: a
// source is read only when it is a regular file, never through a final symbolic link and
// never blocking on a FIFO or a device; a file is written as a new file beside its target,
// created exclusively without following links, its mode set on its own descriptor, synced and
// then renamed over the target, the folder synced after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The permission bits a data file may carry: reading and writing, never execution or set-id.
constexpr unsigned kDataFileModeBits = 0666;

enum class FinalLink {
    // A final symbolic link is refused: the file is the administrator's, not a link's target.
    refuse,
    // A link that the system itself keeps (/etc/machine-id) is followed; it must still end at a
    // regular file.
    follow,
};

// The file's bytes; nothing when it cannot be read or is not a regular file (a directory, a
// link, a FIFO, a device), with the thread's last error set and `error`, when given, holding
// the reason ("No such file or directory", "Is a symbolic link, which is not followed").
// A file larger than `limit` bytes is refused unread (EFBIG, "Is larger than N bytes").
std::optional<std::string> read_whole_file(const std::string& path, std::string* error = nullptr,
                                           FinalLink link = FinalLink::refuse,
                                           std::size_t limit = SIZE_MAX);

// Up to `count` of the file's bytes from `offset` on (fewer where the file ends first), the
// file taken as read_whole_file takes it: a regular file only, never through a final link nor
// waiting on a FIFO. For reading a file that grows, such as a log, from where it was.
std::optional<std::string> read_file_part(const std::string& path, uint64_t offset,
                                          std::size_t count, std::string* error = nullptr);

enum class WholeFileWrite {
    // Written and synced beside path, then renamed over path: whoever reads path finds the old
    // bytes or the new ones, never a part, and a failure loses nothing. A link at path is
    // replaced, never written through.
    replace,
    // Created at path, which must not exist yet (not even as a dangling link), and synced; a
    // partly written file is removed again.
    create_new,
};

// Writes bytes to path. `mode`, when given, is set on the new file's descriptor, masked to
// kDataFileModeBits; without it the file gets 0666 less the process's umask. False, with the
// last error and `error` set as above, when it fails.
bool write_whole_file(const std::string& path, std::string_view bytes, WholeFileWrite how,
                      std::string* error = nullptr, std::optional<unsigned> mode = std::nullopt);

// The permission bits of the regular file at path, a final link not followed; nothing, with
// the last error set, when there is none or something else is there.
std::optional<unsigned> regular_file_mode(const std::string& path);

// Gives the regular file at `from` the second name `to`, which must not exist yet: a hard link,
// or where the file system has none a synced copy with the same permission bits masked to
// kDataFileModeBits. A link at `from` is refused, never followed. False, with the last error
// and `error` set, when it fails; nothing is left at `to` then.
bool link_or_copy_file(const std::string& from, const std::string& to,
                       std::string* error = nullptr);

// Renames the file at `from` over `to` in the same folder, as the last step of a replacement
// that needs a step of its own between writing and renaming: neither name's link is followed.
// The folder is synced after. False, with the last error and `error` set, when it fails.
bool rename_file(const std::string& from, const std::string& to, std::string* error = nullptr);

// Whether anything is at path: a file, a folder, a link, even one that leads nowhere.
bool something_at(const std::string& path);

// Removes the file (or link) at path when there is one, never what a link points to; a failure
// leaves it, unreported.
void remove_file_quietly(const std::string& path);
