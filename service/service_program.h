// Which program the privileged helper lets the system manager run as the license service. The
// helper runs as root for an administrator who is not root, so it installs only a program that
// nobody but root and the service's own accounts can have put there or can swap afterwards.
#pragma once

#include <string>
#include <sys/types.h>

// The administrator's setting that lets the service's program lie under /home, /root or
// /run/user: a file of root's at this path (pkexec clears the environment, so no variable can
// say it).
constexpr const char* kAllowHomeSetting = "/etc/vora-license-manager/allow-home";

// Whether a folder is a home folder or lies in one: /home, /root or /run/user.
bool path_under_home(const std::string& dir);

// Whom the check trusts: root, the service's user and group, and the license administrators'
// group, who may write the service's installation.
struct ProgramTrust {
    uid_t service_uid = 0;
    gid_t service_gid = 0;
    gid_t admin_gid = 0;
    bool allow_home = false;
};

// The accounts of this system and the administrator's setting.
ProgramTrust system_program_trust();

// Why `path` cannot be the service's program, or empty when it can. It must be an absolute,
// plain (no "." or ".." or empty parts), UTF-8 path without control characters of a file named
// RAVODU.EXE, in a folder at least two levels deep (the service may write that folder) and, but
// by the setting, not under a home folder. The file is a regular file, or a link of root's or
// the service user's to an absolute path that passes the same checks; it and every folder
// above it belong to root or the service's user, and none may be written by anybody else
// (a group may only be root's, the service's or the administrators'; a folder that all may
// write only with the sticky bit and never the program's own).
std::string service_program_refusal(const std::string& path, const ProgramTrust& trust);
