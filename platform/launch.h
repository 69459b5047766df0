// Opening documents and folders and running programs, in place of ShellExecute.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

enum class LaunchShow { Normal, Hidden };

// Results as ShellExecute gives them: above 32 is success, 32 or less one of these codes.
enum LaunchResult : intptr_t {
    kLaunchFileNotFound = 2,
    kLaunchPathNotFound = 3,
    kLaunchAccessDenied = 5,
    kLaunchOutOfMemory = 8,
    kLaunchBadFormat = 11,
    kLaunchSharingViolation = 26,
    kLaunchAssociationIncomplete = 27,
    kLaunchDdeTimedOut = 28,
    kLaunchDdeFailed = 29,
    kLaunchDdeBusy = 30,
    kLaunchNoAssociation = 31,
    kLaunchDllNotFound = 32,
    kLaunchOk = 42,
};

// Whether a launch result is a success (above 32).
constexpr bool platform_launched(intptr_t result) {
    return result > kLaunchDllNotFound;
}

// An executable file runs directly with params split at blanks, in dir when given; hidden, its
// output goes to /dev/null. Anything else opens through xdg-open. The Windows consoles
// "services.msc" and "eventvwr.msc" run the commands of the settings VORA_SERVICE_CONSOLE and
// VORA_EVENT_VIEWER, by default the service's status and its journal in a terminal; their params
// are the manager's option and the unit ("--system vora-license-manager.service"), passed to a
// setting's command as $1 and $2.
// Does not wait for the launched program.
intptr_t platform_launch(const std::string& file, const std::string& params, const std::string& dir,
                         LaunchShow show);

// Runs an executable file as our own child, in a process group of its own, for a caller that
// waits for it to end; params and dir as for platform_launch. The result as platform_launch
// gives it; on success *child is the process to wait for or end.
intptr_t platform_launch_child(const std::string& file, const std::string& params,
                               const std::string& dir, LaunchShow show, int* child);

// Waits up to timeout for the child to end and reaps it. True when it has ended.
bool platform_wait_child(int child, std::chrono::milliseconds timeout);

// Ends the child and its process group at once, and reaps it.
void platform_end_child(int child);
