/*
 * Opens what a utility button names: the service console, the event viewer or a copy of the
 * service's log. RunServiceUtility chooses the document and open_document launches it; for the
 * log, copy_service_log first makes the copy in the temporary folder. A step that cannot go on
 * shows its reason and returns no document, which stops the launch, so one press shows at most one
 * message.
 */
#include "app/service_utility_work.h"

#include "app/message_texts.h"
#include "app/service_log.h"
#include "platform/last_error.h"
#include "platform/launch.h"
#include "platform/temp_dir.h"
#include "service/service_control.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr size_t kErrorRoom = 1024;
constexpr int kCopyRoom = 1024;

const char* const kOpenLogTitle = "OPEN RAVODU LOG";

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void show(const PageDialogs& dialogs, const PageMessage& message) {
    if (dialogs.message)
        dialogs.message(message);
}

std::string last_error_text() {
    return FormatSystemError(-1, kErrorRoom);
}

File open_file(const std::string& path, const char* mode) {
    File file(std::fopen(path.c_str(), mode));
    // Keeps errno as the platform's last error at once, for the message the caller builds later.
    if (!file)
        platform_set_errno();
    return file;
}

void copy_lines(std::FILE* from, std::FILE* to) {
    char buf[kCopyRoom];
    // fgets takes at most 1023 characters a pass, so a line of 2000 is copied as 1023 and then
    // 977.
    while (std::fgets(buf, sizeof buf, from))
        std::fputs(buf, to);
}

// The copy of the service's log to open, or nothing after saying why there is none.
std::optional<std::string> copy_service_log(const PageDialogs& dialogs,
                                            const std::string& service) {
    auto binary = ServiceGetBinaryPath(service);
    if (!binary) {
        show(dialogs, {kOpenLogTitle, {"Service not installed."}});
        return std::nullopt;
    }
    std::string log_path = ServiceLogPath(*binary);
    File log = open_file(log_path, "rb");
    if (!log) {
        show(dialogs, {"OPEN VORALN LOG", {"Cannot open ravodu.log", log_path, last_error_text()}});
        return std::nullopt;
    }
    std::string temp_dir = platform_temp_dir();
    if (temp_dir.empty()) {
        show(dialogs, {kOpenLogTitle, {"Cannot create temporary file.", last_error_text()}});
        return std::nullopt;
    }
    // Joined without a separator, so temp_dir must end in one. The name is fixed, and each new
    // copy overwrites the last.
    std::string copy_path = temp_dir + "ravodu_log.txt";
    File copy = open_file(copy_path, "wb");
    if (!copy) {
        show(dialogs, {kOpenLogTitle, {"Cannot open temporary file.", last_error_text()}});
        return std::nullopt;
    }
    copy_lines(log.get(), copy.get());
    // Both files close on return, which flushes the copy before open_document launches it.
    return copy_path;
}

void open_document(const PageDialogs& dialogs, const std::string& buttonText,
                   const std::string& document, const std::string& params) {
    intptr_t result = platform_launch(document, params, "", LaunchShow::Normal);
    // As with ShellExecute, a value above 32 means success; 32 and below are error codes.
    if (result > 32)
        return;
    show(dialogs,
         {"OPEN FAILED FOR " + document,
          {buttonText + ": ShellExecute failed for " + document, LaunchErrorText(result)}});
}

} // namespace

void RunServiceUtility(const std::string& buttonText, const PageDialogs& dialogs,
                       const std::string& service) {
    std::optional<std::string> document;
    std::string params;
    if (buttonText == "Open Windows SCM" || buttonText == "Open Windows Event Log") {
        document = buttonText == "Open Windows SCM" ? "services.msc" : "eventvwr.msc";
        params = ServiceConsoleParams(service);
    } else if (buttonText == "Open RAVODU Log") {
        document = copy_service_log(dialogs, service);
    }
    if (document)
        open_document(dialogs, buttonText, *document, params);
}
