/*
 * Builds archives byte by byte for the tests and gives each test a folder of its own to run in.
 * raw_archive joins member data, the records from raw_record and the closing raw_trailer; tests
 * may also combine these pieces themselves to make broken files. ArchiveDir moves the process into
 * a fresh work folder and back again, so relative paths in a test land there. The rest hides
 * platform differences in permission bits, directory links and pipes.
 */
#include "archive_test_util.h"

#include "file_text.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// For type 2, name "a", mode 0644 and data "xyz" this gives 02 'a' 00, then A4 01 00 00 for the
// mode and 03 00 00 00 for the size, 11 bytes in all.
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

// Data is laid down in the order of the records, since a record holds a size but no offset: a
// member's place follows from the sizes before it.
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
    WriteFile(path, bytes);
}

std::string read_file(const fs::path& path) {
    return ReadFile(path);
}

::testing::AssertionResult has_mode(const fs::path& path, unsigned mode) {
#ifdef _WIN32
    std::error_code failed;
    fs::perms kept = fs::status(path, failed).permissions();
    bool writable = (kept & fs::perms::owner_write) != fs::perms::none;
    if (!failed && writable == ((mode & 0200) != 0))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path
                                         << (failed     ? " is not there"
                                             : writable ? " is writable"
                                                        : " is read-only");
#else
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is not judged by the mode of its target.
    if (lstat(path.c_str(), &st) != 0)
        return ::testing::AssertionFailure() << path << " is not there";
    unsigned kept = st.st_mode & 07777;
    if (kept == mode)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << path << " has mode 0" << std::oct << kept << " for 0" << mode;
#endif
}

namespace {
// Taken during static initialization, before any SetUp changes the current folder.
const fs::path start_folder = fs::current_path();
} // namespace

std::string build_file(const char* path) {
    return (start_folder.root_name() / path).string();
}

#ifdef _WIN32
namespace {

// A mount point's reparse data, laid out as the Windows DDK's REPARSE_DATA_BUFFER.
struct MountPointData {
    DWORD tag;
    // data_length counts the bytes after the first 8, which are the tag, data_length itself and
    // reserved.
    WORD data_length, reserved;
    WORD substitute_offset, substitute_length, print_offset, print_length;
    WCHAR names[MAX_PATH * 2 + 2];
};

bool make_junction(const fs::path& target, const fs::path& link) {
    std::wstring substitute = L"\\??\\" + fs::absolute(target).make_preferred().wstring();
    // The length check keeps both names within the array. If the directory cannot be created, for
    // instance because link exists, nothing is removed, as it was not made here.
    if (substitute.size() > MAX_PATH || !CreateDirectoryW(link.c_str(), nullptr))
        return false;
    MountPointData data{};
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.substitute_length = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    data.print_offset = static_cast<WORD>(data.substitute_length + sizeof(WCHAR));
    substitute.copy(data.names, substitute.size());
    // Lengths are in bytes. A substitute name of 20 characters takes 40, so the empty print name
    // starts at 42 after the zero, and data_length is 8 + 42 + 2 = 52.
    data.data_length = static_cast<WORD>(4 * sizeof(WORD) + data.print_offset + sizeof(WCHAR));
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    bool made = h != INVALID_HANDLE_VALUE &&
                DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &data, 8 + data.data_length, nullptr, 0,
                                &returned, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    // Frees the name for make_host_link: with a directory still there, ln -s would put its link
    // inside it. The handle, opened without sharing, has to be closed first.
    if (!made)
        RemoveDirectoryW(link.c_str());
    return made;
}

template <typename F> F wine_function(const wchar_t* module, const char* name) {
    HMODULE m = GetModuleHandleW(module);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// Runs a host command under Wine on the host names of the given paths; false elsewhere.
bool run_on_host(std::vector<std::string> words, const std::vector<fs::path>& paths) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    using Spawn = LONG(CDECL*)(char* const*, int);
    auto unix_name = wine_function<UnixName>(L"kernel32", "wine_get_unix_file_name");
    auto spawn = wine_function<Spawn>(L"ntdll", "__wine_unix_spawnvp");
    if (!unix_name || !spawn)
        return false;
    for (const fs::path& p : paths) {
        char* name = unix_name(fs::absolute(p).c_str());
        if (!name)
            return false;
        words.push_back(name);
        HeapFree(GetProcessHeap(), 0, name);
    }
    // Collected once words is complete, because a later push_back could move the strings and leave
    // these pointers dangling.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return spawn(argv.data(), 1) == 0;
}

// Wine (8) makes no reparse points (FSCTL_SET_REPARSE_POINT is not supported), but shows a
// symbolic link of the host to a directory as one.
bool make_host_link(const fs::path& target, const fs::path& link) {
    if (!run_on_host({"ln", "-s"}, {target, link}))
        return false;
    DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

DirectoryLink make_directory_link(const fs::path& target, const fs::path& link) {
    if (make_junction(target, link))
        return DirectoryLink::made;
    return make_host_link(target, link) ? DirectoryLink::made_by_host : DirectoryLink::none;
}

void remove_directory_link(const fs::path& link) {
    if (!RemoveDirectoryW(link.c_str()))
        run_on_host({"rm", "-f"}, {link});
}
#else
DirectoryLink make_directory_link(const fs::path& target, const fs::path& link) {
    std::error_code failed;
    fs::create_directory_symlink(target, link, failed);
    return failed ? DirectoryLink::none : DirectoryLink::made;
}

void remove_directory_link(const fs::path& link) {
    fs::remove(link);
}
#endif

#ifdef _WIN32
namespace {
int pipe(int fds[2]) {
    return _pipe(fds, 4096, _O_BINARY);
}
} // namespace
#endif

// If no pipe can be made, read stays null and write_fd -1, and the destructor then closes nothing.
PipeStream::PipeStream() {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    read = fdopen(fds[0], "rb");
    write_fd = fds[1];
}

PipeStream::~PipeStream() {
    if (read)
        fclose(read);
    if (write_fd >= 0)
        close(write_fd);
}

void ArchiveDir::SetUp() {
    root = MakeTempFolder("vora-archive");
    work = root / "work";
    outside = root / "outside";
    fs::create_directory(work);
    fs::create_directory(outside);
    saved_cwd = fs::current_path();
    fs::current_path(work);
}

void ArchiveDir::TearDown() {
    // Leave the folder before deleting it; Windows does not remove a process's current directory.
    fs::current_path(saved_cwd);
    // Tests leave read-only and mode-0 entries behind; open them up before removing.
    for (auto& e : fs::recursive_directory_iterator(root, fs::directory_options::none)) {
        // Setting permissions follows a link and would change its target, so links are skipped. A
        // directory is opened up here before the iterator's next step descends into it.
        if (!e.is_symlink())
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(root);
}
