// The directory-relative file calls that extraction is written with (openat and its kin), over
// the Win32 API. A directory descriptor is a C library descriptor on a directory handle that is
// held open without delete sharing, so nobody can rename or replace that directory while it is
// in use; names below it are reached by its path. Reparse points (symbolic links, junctions)
// count as links: S_ISLNK, never followed, refused as directories with O_NOFOLLOW.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

constexpr int AT_FDCWD = -100;
constexpr int AT_SYMLINK_NOFOLLOW = 0x100;
constexpr int AT_REMOVEDIR = 0x200;
constexpr int O_DIRECTORY = 0x10000;
constexpr int O_NOFOLLOW = 0x20000;
constexpr int O_CLOEXEC = _O_NOINHERIT;
constexpr mode_t S_IFLNK = 0xA000;
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)

int openat(int dir_fd, const char* name, int flags, mode_t mode = 0);
int fstatat(int dir_fd, const char* name, struct stat* st, int flags);
int fchmodat(int dir_fd, const char* name, mode_t mode, int flags);
int unlinkat(int dir_fd, const char* name, int flags);
int mkdirat(int dir_fd, const char* name, mode_t mode);
// Replaces what is at to (a file; MoveFileEx replaces no directory), never following a link.
int renameat(int from_fd, const char* from, int to_fd, const char* to);
