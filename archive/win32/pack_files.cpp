#include "archive/pack_files.h"

#include "archive/pack_temp.h"
#include "platform/win32/wide.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

// The volume and file index that name a file whatever path reaches it; false when unreadable.
bool identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileW(platform_wide(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok;
}

// Six letters or digits, different for each attempt of each process.
std::string temp_suffix(unsigned attempt) {
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned long long n = GetCurrentProcessId() * 1000003ull + GetTickCount() + attempt * 7919ull;
    std::string s;
    for (std::size_t i = 0; i < pack_temp_suffix; ++i, n /= 36)
        s += digits[n % 36];
    return s;
}

} // namespace

// The C run-time opens files without delete sharing: while a packer has its temporary open,
// no other run can remove it.
int create_beside(const std::string& out_path, std::string& temp) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temp = out_path + pack_temp_infix + temp_suffix(attempt);
        int fd =
            _wopen(platform_wide(temp).c_str(),
                   _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void remove_if_unused(const std::string& path) {
    DWORD attributes = GetFileAttributesW(platform_wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        DeleteFileW(platform_wide(path).c_str());
}

bool pack_same_file(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    return identity(a, ia) && identity(b, ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}
