/*
 * Looks for license servers and leaves the result in the one shared list. Candidate files are
 * tried in order; each is split into lines, matched against the HOST and PORT patterns and
 * gathered into one entry, and the first valid one ends the search. The environment variable is
 * parsed only when no file served and the flags ask for it. A new search clears the shared list
 * first, so a list returned earlier changes under its holder.
 */
#include "client/server_discovery.h"

#include "client/pattern.h"
#include "client/server_spec.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// The first group is an optional digit from 1 to 3, the second the rest of the line after blanks,
// so "HOST2: alpha" yields "2" and "alpha".
const char* const kHostLine = "^[ \t]*HOST\\([1-3]\\{0,1\\}\\):[ \t]*\\(.*\\)";
const char* const kPortLine = "^[ \t]*PORT\\([1-3]\\{0,1\\}\\):[ \t]*\\(.*\\)";

// A HOST or PORT line: member number (1 for the bare key) and value.
bool key_line(const char* line, const char* pattern, int& member, std::string& value) {
    const char* number = nullptr;
    const char* text = nullptr;
    const char* whole = nullptr;
    if (pattern_match(line, pattern, &whole, &number, &text) == nullptr)
        return false;
    // The pattern admits no digit but 1 to 3, so member - 1 is a valid index into members.
    member = *number == '\0' ? 1 : *number - '0';
    value = text;
    return true;
}

// Takes one piece of a line, its line end removed.
void read_server_data_line(ServerDataLines& file, const char* line) {
    int member = 0;
    std::string value;
    if (key_line(line, kHostLine, member, value))
        file.entry.members[member - 1].host = value;
    else if (key_line(line, kPortLine, member, value))
        file.entry.members[member - 1].port = leading_decimal(value.c_str());
    else
        return;
    // The highest number, not the number of lines: a file naming only HOST3 gets 3 and fails
    // server_data_valid, as members 1 and 2 have no host.
    file.count = std::max(file.count, member);
}

} // namespace

ServerDataLines read_server_data_lines(std::string_view text) {
    ServerDataLines file;
    for (const std::string& piece : line_pieces(text, kServerDataPiece + 1))
        read_server_data_line(file, piece.c_str());
    return file;
}

bool server_data_valid(const ServerDataLines& file) {
    if (file.count < 1)
        return false;
    for (int m = 0; m < file.count; ++m)
        if (!file.entry.members[m].host)
            return false;
    return true;
}

bool read_server_data(const std::string& path, ServerEntry& entry) {
    entry = ServerEntry{};
    std::optional<std::string> text = read_whole_file(path, nullptr, FinalLink::follow);
    if (!text)
        return false;
    ServerDataLines file = read_server_data_lines(*text);
    if (!server_data_valid(file))
        return false;
    entry = file.entry;
    // The lines are gathered with member_count still 0, which would end a list; it is set once the
    // file is known to be valid.
    entry.member_count = file.count;
    return true;
}

std::vector<std::string> server_data_locations(bool with_program, bool with_cwd) {
    std::vector<std::string> paths;
    if (const char* dir = std::getenv("VORA_SECURITY_DIR"))
        paths.push_back(platform_join_path(dir, "server_data"));
    if (with_program) {
        std::string exe = platform_executable_path();
        if (std::string dir = platform_directory_of(exe); !dir.empty())
            paths.push_back(dir + "server_data");
    }
    if (with_cwd)
        paths.push_back("server_data");
    paths.push_back("/usr/local/vora/server_data");
    return paths;
}

ServerList* discover_servers(const char* program, int flags) {
    if ((flags & (DISCOVER_FILES | DISCOVER_ENV)) == 0)
        return nullptr;
    ServerList& list = shared_server_list();
    free_server_list(&list);
    if (flags & DISCOVER_FILES) {
        try {
            for (const std::string& path :
                 server_data_locations(program != nullptr, (flags & DISCOVER_CWD) != 0))
                if (read_server_data(path, list.entries[0]))
                    return &list;
        } catch (const std::bad_alloc&) {
            // Running out of memory ends the whole search; the environment is not tried.
            free_server_list(&list);
            return nullptr;
        }
    }
    if (flags & DISCOVER_ENV)
        return parse_server_string(std::getenv("VORA_LICENSE_SERVER"));
    return nullptr;
}
