// Names in a folder held open, reached without following a symbolic link: what extraction is
// written with. A folder descriptor is a C library descriptor. On Windows it is one on a
// directory handle held without delete sharing, so nobody can rename or replace the folder
// while it is held, and names below it are reached by its path; reparse points (symbolic
// links, junctions) count as links there.
//
// The calls that fail give -1 or false with errno set, as the C library's calls do.
#pragma once

// The folder descriptor of the current directory.
int platform_open_current_folder();

// The folder `name` below `folder`; a link there is refused, never followed.
int platform_open_folder_at(int folder, const char* name);

void platform_close_folder(int folder);

enum class PlatformEntryKind { none, file, folder, link, other };

// What is at `name` itself, a link not followed: its kind and permission bits (Windows keeps
// only whether the owner may write: 0444 or 0666). `none` when nothing can be read there.
struct PlatformEntry {
    PlatformEntryKind kind = PlatformEntryKind::none;
    unsigned mode = 0;
};
PlatformEntry platform_entry_at(int folder, const char* name);

// A new file at `name`, created exclusively, never through a link, with the mode 0600, open
// for writing bytes as they are; its descriptor.
int platform_create_file_at(int folder, const char* name);

// Creates the folder `name`, with the mode 0777 less the umask.
bool platform_make_folder_at(int folder, const char* name);

// Sets the permission bits of what is at `name`, a link not followed. Windows keeps one bit of
// them, on files only: read-only when the owner may not write.
bool platform_set_mode_at(int folder, const char* name, unsigned mode);

// Sets the permission bits through a descriptor of the entry's own, and only on a folder or on
// a regular file that this user owns and that has no second name: a link, a device, a FIFO
// (never even opened) and a file with another name, which may be anybody's, keep theirs.
// Windows sets the bit it keeps by name on anything but a link. Failures leave it unreported.
void platform_set_own_mode_at(int folder, const char* name, unsigned mode);

// Removes the file or link at `name`, never what a link points to. Windows removes a link to
// a folder as a folder.
bool platform_remove_at(int folder, const char* name);

// Removes the empty folder at `name`.
bool platform_remove_folder_at(int folder, const char* name);

// Renames `from` over `to`, both in `folder`: a file or a link at `to` is replaced, a link
// never followed. Windows replaces no folder and no read-only file.
bool platform_rename_at(int folder, const char* from, const char* to);

// Puts the folder's names on disk, so that a rename in it survives a power loss. Windows has
// no such call for a folder: nothing is done there.
void platform_sync_folder(int folder);
