/*
 * Decides whether a path may become the service's program and words the refusal when it may not.
 * The text of the path is judged first, then the file or link on disk, then its folders up to the
 * root. A link sends its target through the same sequence once more. The helpers return an empty
 * string for "no objection", so the first non-empty reason ends the check and travels outward,
 * gaining context on the way. ProgramTrust carries the accounts and the setting, and is filled
 * once by system_program_trust().
 */
#include "service/service_program.h"

#include "platform/last_error.h"
#include "platform/text.h"
#include "service/license_service.h"
#include "service/systemd_unit.h"

#include <cerrno>
#include <climits>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Needs a path with a slash in it: without one, rfind gives npos and the whole string comes back.
// "/opt" gives "/", and "/" gives itself.
std::string folder_of(const std::string& path) {
    size_t cut = path.rfind('/');
    return cut == 0 ? "/" : path.substr(0, cut);
}

// No empty, "." or ".." part, and no slash at the end: the path names what it seems to.
bool plain_path(const std::string& path) {
    if (path.size() < 2 || path.back() == '/')
        return false;
    // The scan starts behind the leading slash, which the caller has already checked. "/opt//x"
    // yields "opt" from 1 to 4, then an empty part at 5, and is refused.
    for (size_t start = 1; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Counts slashes, which equals the number of parts in a plain absolute path: "/opt/vora" gives 2.
// The root holds a slash but no part, hence its special case.
size_t depth(const std::string& dir) {
    size_t n = 0;
    for (char c : dir)
        n += c == '/';
    return dir == "/" ? 0 : n;
}

// An account that has no entry is still reported, by its number alone.
std::string user_text(uid_t uid) {
    const passwd* pw = getpwuid(uid);
    std::string id = "uid " + std::to_string(uid);
    return pw && pw->pw_name ? std::string(pw->pw_name) + " (" + id + ")" : id;
}

std::string group_text(gid_t gid) {
    const group* gr = getgrgid(gid);
    std::string id = "gid " + std::to_string(gid);
    return gr && gr->gr_name ? std::string(gr->gr_name) + " (" + id + ")" : id;
}

// What the path says by itself, before anything is looked at on disk.
std::string syntax_refusal(const std::string& path, const ProgramTrust& trust) {
    // This must come first: the later steps index the first character and rely on rfind finding a
    // slash.
    if (path.empty() || path[0] != '/')
        return "is not an absolute path";
    if (!valid_utf8(path))
        return "is not valid UTF-8";
    if (has_control_character(path))
        return "holds control characters";
    if (!plain_path(path))
        return "is not a plain path (it has an empty, \".\" or \"..\" part)";
    if (path.substr(path.rfind('/') + 1) != kLicenseServerExe)
        return std::string("is not named ") + kLicenseServerExe;
    std::string dir = folder_of(path);
    // A program directly in "/opt" has depth 1 and is refused; one in "/opt/vora" has depth 2 and
    // passes.
    if (depth(dir) < 2)
        return "lies in " + dir + ", too near / for the service to write its folder";
    if (!trust.allow_home && path_under_home(dir))
        return std::string("lies under a home folder (/home, /root or /run/user), which only the "
                           "administrator's setting ") +
               kAllowHomeSetting + " allows";
    return {};
}

// When the service account was not found, service_uid keeps its default 0 and this accepts root
// alone.
bool trusted_user(uid_t uid, const ProgramTrust& trust) {
    return uid == 0 || uid == trust.service_uid;
}

// Who besides root and the service's accounts may change what `st` describes.
std::string writers_refusal(const std::string& what, const struct stat& st,
                            const ProgramTrust& trust, bool sticky_will_do) {
    if (!trusted_user(st.st_uid, trust))
        return what + " belongs to " + user_text(st.st_uid) + ", not to root or " + kServiceUser;
    // The group matters only if its write bit is set, so a file of a foreign group that may merely
    // read it passes.
    bool group_trusted =
        st.st_gid == 0 || st.st_gid == trust.service_gid || st.st_gid == trust.admin_gid;
    if ((st.st_mode & S_IWGRP) && !group_trusted)
        return what + " may be written by the group " + group_text(st.st_gid);
    // In a sticky folder an entry can be renamed or removed only by its owner, the folder's owner
    // or root, so callers may accept world write there.
    if ((st.st_mode & S_IWOTH) && !(sticky_will_do && (st.st_mode & S_ISVTX)))
        return what + " may be written by anybody";
    return {};
}

// Uses lstat so that a link is described itself and not what it points to.
std::string lstat_refusal(const std::string& what, const std::string& path, struct stat* st) {
    if (lstat(path.c_str(), st) == 0)
        return {};
    // Saved at once, because building the message may change errno.
    int err = errno;
    return err == ENOENT ? what + " does not exist"
                         : what + " cannot be looked at: " + platform_error_text(err);
}

// Every folder from the program's up to /: each entry in a folder that all may write (with the
// sticky bit, as /tmp) is safe from everybody but its owner, whom the next step checks.
std::string folders_refusal(const std::string& path, const ProgramTrust& trust) {
    // Ends because folder_of shortens the path until it reaches "/", which is itself checked
    // before the return.
    for (std::string dir = folder_of(path);; dir = folder_of(dir)) {
        struct stat st;
        std::string what = "its folder " + dir;
        if (std::string why = lstat_refusal(what, dir, &st); !why.empty())
            return why;
        // Cutting the path text finds the real parent only if no folder is a link, so a linked
        // folder is refused.
        if (S_ISLNK(st.st_mode))
            return what + " is a symbolic link";
        if (!S_ISDIR(st.st_mode))
            return what + " is not a folder";
        // The sticky bit is accepted for the upper folders but not for the program's own, where
        // others could still add files beside it.
        if (std::string why = writers_refusal(what, st, trust, dir != folder_of(path));
            !why.empty())
            return why;
        if (dir == "/")
            return {};
    }
}

// Declared early because link_refusal and refusal_of call each other; link_allowed is false on the
// inner call, which limits the chain to one link.
std::string refusal_of(const std::string& path, const ProgramTrust& trust, bool link_allowed);

// What follows "is a symbolic link" when the link will not do, or empty.
std::string link_refusal(const std::string& path, const struct stat& st,
                         const ProgramTrust& trust) {
    if (!trusted_user(st.st_uid, trust))
        return " of " + user_text(st.st_uid) + ", not of root or " + kServiceUser;
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0)
        return " that cannot be read: " + platform_error_text(errno);
    // readlink writes no terminating null, so the length it returned sets the end of the string.
    std::string to(target, static_cast<size_t>(n));
    if (to.empty() || to[0] != '/')
        return " to the relative path " + to;
    std::string why = refusal_of(to, trust, false);
    return why.empty() ? why : ", and " + why;
}

// The reason, starting with the program's path, or empty.
std::string refusal_of(const std::string& path, const ProgramTrust& trust, bool link_allowed) {
    if (std::string why = syntax_refusal(path, trust); !why.empty())
        return path + " " + why;
    struct stat st;
    if (std::string why = lstat_refusal(path, path, &st); !why.empty())
        return why;
    // The link's own permission bits are not examined: Linux reports links as writable by all, so
    // writers_refusal would reject each of them.
    if (S_ISLNK(st.st_mode)) {
        std::string why = link_allowed ? link_refusal(path, st, trust) : " to another link";
        if (!why.empty())
            return path + " is a symbolic link" + why;
    } else if (!S_ISREG(st.st_mode)) {
        return path + " is not a regular file";
    } else if (std::string why = writers_refusal(path, st, trust, false); !why.empty()) {
        return why;
    }
    // Runs for links too. The target's folders were checked in the inner call, and these are the
    // folders that hold the link.
    std::string why = folders_refusal(path, trust);
    return why.empty() ? why : path + ": " + why;
}

// The setting counts only as root wrote it: a regular file of root's in a folder of root's that
// nobody else may write.
bool root_setting(const char* path) {
    struct stat file;
    struct stat dir;
    std::string folder = folder_of(path);
    // The order matters: each stat buffer is read only after its lstat succeeded. A missing file
    // or folder counts as the setting being off. Unlike writers_refusal, this rejects group write
    // even for root's group.
    return lstat(path, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == 0 &&
           !(file.st_mode & (S_IWGRP | S_IWOTH)) && lstat(folder.c_str(), &dir) == 0 &&
           S_ISDIR(dir.st_mode) && dir.st_uid == 0 && !(dir.st_mode & (S_IWGRP | S_IWOTH));
}

} // namespace

bool path_under_home(const std::string& dir) {
    // The slash is added before comparing, so "/home/ann" matches but "/homework" does not. Only
    // text is compared; links are not resolved.
    for (std::string top : {"/home", "/root", "/run/user"})
        if (dir == top || dir.starts_with(top + "/"))
            return true;
    return false;
}

// An account or group that does not exist leaves its id at 0, which narrows the trust to root
// instead of failing.
ProgramTrust system_program_trust() {
    ProgramTrust trust;
    if (const passwd* pw = getpwnam(kServiceUser)) {
        trust.service_uid = pw->pw_uid;
        trust.service_gid = pw->pw_gid;
    }
    if (const group* gr = getgrnam(kServiceAdminGroup))
        trust.admin_gid = gr->gr_gid;
    trust.allow_home = root_setting(kAllowHomeSetting);
    return trust;
}

// The outermost call is the one that allows a link.
std::string service_program_refusal(const std::string& path, const ProgramTrust& trust) {
    std::string why = refusal_of(path, trust, true);
    return why.empty() ? why : "the program " + why;
}
