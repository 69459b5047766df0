// Files read and written whole, byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file's bytes; nothing when it cannot be read (a directory neither), with the thread's last
// error set and `error`, when given, holding the system's reason ("No such file or directory").
std::optional<std::string> read_whole_file(const std::string& path, std::string* error = nullptr);

enum class WholeFileWrite {
    // Created or emptied in place; a file left half written is removed again.
    in_place,
    // Written and synced under path + ".part", then renamed over path: whoever reads path finds
    // the old bytes or the new ones, never a part, and a failure loses nothing.
    replace,
};

// Removes the file at path when there is one; a failure leaves it, unreported.
void remove_file_quietly(const std::string& path);

// Writes bytes to path. False, with the last error and `error` set as above, when it fails.
bool write_whole_file(const std::string& path, std::string_view bytes, WholeFileWrite how,
                      std::string* error = nullptr);
