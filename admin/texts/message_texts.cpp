/*
 * Produces bounded texts for message boxes and lists. FormatSystemError words an error code, or
 * through system_text the thread's last error, then cuts and trims it; LastErrorText is the same
 * with a message line's room. LaunchErrorText has its own table, because launch results are a
 * separate set of codes. SplitLines cuts a text into its complete lines.
 */
#include "admin/texts/message_texts.h"

#include "platform/last_error.h"
#include "platform/launch.h"

namespace {

constexpr size_t kSplitBuffer = 8192;
constexpr size_t kLaunchTextRoom = 64;

std::string system_text(int code) {
    if (code == kThreadLastError) {
        PlatformError last = platform_last_error();
        // Code 0 counts as no error only without a text; a text stored with the error is preferred
        // to the platform's for its code.
        if (last.code == 0 && last.text.empty())
            return "NO ERROR";
        return last.text.empty() ? platform_error_text(last.code) : last.text;
    }
    return platform_error_text(code);
}

} // namespace

std::string FormatSystemError(int code, size_t room) {
    if (room == 0)
        return {};
    std::string text = system_text(code);
    // The room includes a terminator's place, so 1024 allows 1023 characters. Cutting comes before
    // trimming, so a line break left at the cut is removed too.
    if (text.size() > room - 1)
        text.resize(room - 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string LastErrorText() {
    constexpr size_t kMessageRoom = 1024;
    return FormatSystemError(kThreadLastError, kMessageRoom);
}

std::string LaunchErrorText(intptr_t code) {
    if (platform_launched(code))
        return "No Error.";
    const char* text;
    switch (code) {
    case kLaunchFileNotFound:
        text = "Cannot find specified file.";
        break;
    case kLaunchPathNotFound:
        text = "Cannot find specified path.";
        break;
    case kLaunchAccessDenied:
        text = "Permission denied.";
        break;
    case kLaunchOutOfMemory:
        text = "Not enough memory.";
        break;
    case kLaunchBadFormat:
        text = "Corrupted program file.";
        break;
    case kLaunchSharingViolation:
        text = "A file sharing violation was detected.";
        break;
    case kLaunchAssociationIncomplete:
        text = "File association for *.msc incomplete or invalid.";
        break;
    case kLaunchDdeTimedOut:
        text = "DDE request timed out. Try again later.";
        break;
    case kLaunchDdeFailed:
        text = "DDE transaction failed.";
        break;
    case kLaunchDdeBusy:
        text = "DDE transaction could not be completeed because DDE was busy.";
        break;
    case kLaunchNoAssociation:
        text = "There is no associated application.";
        break;
    case kLaunchDllNotFound:
        text = "Specified DLL was not found.";
        break;
    default:
        text = "Unknown error.";
        break;
    }
    // The longest text above has 61 characters, so the limit of 63 cuts none of them.
    return std::string(text).substr(0, kLaunchTextRoom - 1);
}

std::vector<std::string> SplitLines(std::string_view text, const char* suffix, int maxLines) {
    std::string buffer(text.substr(0, kSplitBuffer - 1));
    // The suffix gets only what the text leaves of the 8191 bytes: after 8190 bytes of text, its
    // first byte alone.
    if (suffix)
        buffer.append(suffix, 0, kSplitBuffer - 1 - buffer.size());
    std::vector<std::string> lines;
    size_t start = 0;
    // The count is tested first, so a maxLines of 0 or less gives no lines. "a\nb" gives only "a";
    // with the suffix "\n" it gives "a" and "b".
    for (size_t nl; static_cast<int>(lines.size()) < maxLines &&
                    (nl = buffer.find('\n', start)) != std::string::npos;
         start = nl + 1)
        lines.push_back(buffer.substr(start, nl - start));
    return lines;
}
