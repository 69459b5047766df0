#include "archive/pack_files.h"

#include "archive/pack_temp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A running packer holds an exclusive lock on its temporary from just after creating it until
// it is renamed or removed; a name that a cleaning run unlinked in between is made anew.
int create_beside(const std::string& out_path, std::string& temp) {
    for (int attempt = 0;; ++attempt) {
        temp = out_path + pack_temp_infix + std::string(pack_temp_suffix, 'X');
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        bool locked = flock(fd, LOCK_EX) == 0;
        if (locked && fstat(fd, &st) == 0 && st.st_nlink == 0 && attempt < 10) {
            close(fd);
            continue;
        }
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0777 & ~mask);
        return fd;
    }
}

// Only a regular file of this user's that nobody holds, and only while it is the file at path.
void remove_if_unused(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        unlink(path.c_str());
    close(fd);
}

bool pack_same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
