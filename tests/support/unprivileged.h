// Tests whose point is a permission that root is never refused: as root they run once more as
// a throw-away unprivileged user.
#pragma once

#include <sys/types.h>

// An id no account uses, so a child run as it owns nothing that the test did not make for it.
uid_t UnusedUserId();

// True when the process may be refused nothing by file permissions.
bool RunsAsRoot();

// Runs the current test again in a child, through setpriv as an unused uid and gid without
// supplementary groups; the child's exit status (0 when the test passed), or -1 when it could
// not be run. Its output goes to this test's output.
int RerunUnprivileged();

// Starts body in a forked child that runs as UnusedUserId() (its gid the same, no supplementary
// groups) when this process is root, else as this user: an attacker beside a root run. The
// child ends with body's result. Its pid, or -1 when it could not be started.
pid_t StartAsUnusedUser(int (*body)(void*), void* arg);

// Waits for a child started above; its exit status, or -1 when it did not exit by itself
// within `seconds` (it is killed then).
int FinishChild(pid_t pid, int seconds);
