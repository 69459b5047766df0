#include "archive_test_util.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The layout is spelled out here, not taken from the archive code, so that a misreading shared
// by the reader and the packer still fails.
namespace {

std::string u32le(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Data members (0) and files (2) carry a size; directories (1) do not.
bool has_size(int type) {
    return type == 0 || type == 2;
}

} // namespace

std::string raw_record(const RawMember& m) {
    std::string r(1, static_cast<char>(m.type));
    r += m.name;
    r += '\0';
    r += u32le(m.mode);
    if (has_size(m.type))
        r += u32le(static_cast<uint32_t>(m.data.size()));
    return r;
}

std::string raw_trailer(uint32_t table_length) {
    return u32le(table_length) + "\x47\x5d\x27\x5f";
}

std::string raw_archive(const std::vector<RawMember>& members) {
    std::string data, table;
    for (const auto& m : members) {
        if (has_size(m.type))
            data += m.data;
        table += raw_record(m);
    }
    return data + table + raw_trailer(static_cast<uint32_t>(table.size()));
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned file_mode(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return ~0u;
    return st.st_mode & 07777;
}

int run_program(const std::vector<std::string>& argv, std::string& output) {
    char tmpl[] = "/tmp/vora-archive-out-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    output = read_file(tmpl);
    unlink(tmpl);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ArchiveDir::SetUp() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vora-archive-XXXXXX";
    root = mkdtemp(tmpl.data());
    work = root / "work";
    outside = root / "outside";
    fs::create_directory(work);
    fs::create_directory(outside);
    saved_cwd = fs::current_path();
    fs::current_path(work);
}

void ArchiveDir::TearDown() {
    fs::current_path(saved_cwd);
    // Tests leave read-only and mode-0 entries behind; open them up before removing.
    for (auto& e : fs::recursive_directory_iterator(root, fs::directory_options::none)) {
        if (!e.is_symlink())
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(root);
}
