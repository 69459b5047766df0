/*
 * Finds the directive file and copies its server and port directives into environment variables.
 * apply_vora_file runs the two steps in order: find_vora_file chooses the path, then
 * read_vora_file offers each piece of text to apply_directive for both kinds. The environment is
 * the shared state: once a line has set a variable, later directives of that kind change nothing.
 */
#include "client/vora_file.h"

#include "client/pattern.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/whole_file.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Longer lines are read in pieces, each treated as a line.
constexpr int kDirectiveLine = 1024;

// The executable's own path is split at its separator; on Windows a path may hold either.
#ifdef _WIN32
#define VORA_SEPARATORS "[/\\]"
#else
#define VORA_SEPARATORS "/"
#endif
const char* const kBesideExecutable = "\\(.*\\)" VORA_SEPARATORS ".*";
// The slash before VORA_FILE is fixed because this pattern is only applied to the path that
// beside_executable has just built.
const char* const kInProgramDir =
    "^\\(.*\\)" VORA_SEPARATORS "[Pp][Rr][Oo][Gg][Rr][Aa][Mm]/VORA_FILE$";

// Directive keys are all upper or all lower case, never mixed.
const char* const kServerDirectives[] = {"^#LICENSE_SERVER:[ \t]*\\(.*\\)",
                                         "^#license_server:[ \t]*\\(.*\\)"};
// Both spellings feed one variable, so the earlier line in the file wins, whichever it uses.
const char* const kPortDirectives[] = {
    "^#LICENSE_PORT:[ \t]*\\(.*\\)", "^#license_port:[ \t]*\\(.*\\)",
    "^#LICENSE_SERVER_PORT:[ \t]*\\(.*\\)", "^#license_server_port:[ \t]*\\(.*\\)"};

bool readable(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "r"), std::fclose);
    return f != nullptr;
}

// For "/opt/vora/program/tool" this tries "/opt/vora/program/VORA_FILE", then
// "/opt/vora/VORA_FILE".
std::string beside_executable(const std::string& executable) {
    const char* path = pattern_substitute(executable.c_str(), kBesideExecutable, "\\1/VORA_FILE");
    if (path == nullptr)
        return {};
    if (readable(path))
        return path;
    const char* parent = pattern_substitute(path, kInProgramDir, "\\1/VORA_FILE");
    if (parent != nullptr && readable(parent))
        return parent;
    return {};
}

// Sets `name` from the directive value unless it is set already or the value is empty.
template <std::size_t N>
void apply_directive(const char* line, const char* const (&patterns)[N], const char* name) {
    for (const char* pattern : patterns) {
        const char* whole = nullptr;
        const char* value = nullptr;
        if (pattern_match(line, pattern, &whole, &value) == nullptr)
            continue;
        // An empty value leaves the variable unset, so a later line may still supply it.
        if (std::getenv(name) == nullptr && *value != '\0')
            platform_set_env(name, value, false);
        return;
    }
}

} // namespace

std::string find_vora_file(const std::string& system_dir, const std::string& executable) {
    // A path named by the user is returned untested; if it cannot be read, read_vora_file does
    // nothing and no search follows.
    if (const char* named = std::getenv("VORA_FILE"))
        return named;
    std::string path = platform_join_path(system_dir, "VORA_FILE");
    if (!readable(path))
        path = beside_executable(executable);
    if (!path.empty())
        platform_set_env("VORA_FILE", path.c_str(), true);
    return path;
}

void read_vora_file(const std::string& path) {
    std::optional<std::string> text = read_whole_file(path, nullptr, FinalLink::follow);
    if (!text)
        return;
    for (const std::string& line : line_pieces(*text, kDirectiveLine)) {
        apply_directive(line.c_str(), kServerDirectives, "VORA_LICENSE_SERVER");
        apply_directive(line.c_str(), kPortDirectives, "VORA_LICENSE_SERVER_PORT");
    }
}

void apply_vora_file() {
    // Only presence counts, so even an empty value stops here, and the file's port directives are
    // then not applied either.
    if (std::getenv("VORA_LICENSE_SERVER") != nullptr)
        return;
    std::string path = find_vora_file(platform_system_dir(), platform_executable_path());
    if (!path.empty())
        read_vora_file(path);
}
