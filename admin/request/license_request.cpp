#include "admin/request/license_request.h"

#include "admin/texts/message_texts.h"
#include "platform/last_error.h"
#include "platform/launch.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "platform/temp_dir.h"
#include "platform/text.h"
#include "platform/whole_file.h"
#include "service/license_service.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

const char kInfoName[] = "VORA_SERVER_INFO";
const char kDefaultVendorEmail[] = "licenses@vora.example";
constexpr auto kWait = std::chrono::seconds(5);
constexpr size_t kSaveErrorRoom = 128;
constexpr int kHeadLines = 4;
// Far more than a server's information file ever holds: a larger one is not a request.
constexpr size_t kLargestServerInfo = size_t(1) << 20;

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<Lines> missing_contact(const ContactFields& c) {
    if (c.company.empty() || c.email.empty() || c.phone.empty())
        return Lines{"INPUT ERROR", "Company, Email and Telephone are Required Fields"};
    // Each field is one line of the request's head: a line feed in one would forge the next.
    for (const std::string* field : {&c.company, &c.email, &c.phone, &c.fax})
        if (has_control_character(*field))
            return Lines{"INPUT ERROR", "Company, Email, Telephone and Fax are one line each:",
                         "a line feed or other control character is not allowed"};
    return std::nullopt;
}

std::optional<Lines> launch_server(const std::string& server, const std::string& work_dir,
                                   int* child, int* code) {
    if (!exists(server))
        return Lines{"ERROR - MISSING RAVODU.EXE",
                     "RAVODU.EXE cannot be found with this executable.", server};
    intptr_t result = platform_launch_child(server, "info", work_dir, LaunchShow::Hidden, child);
    if (!platform_launched(result)) {
        *code = static_cast<int>(result);
        return Lines{"FAILED TO GENERATE INFO FILE", "RAVODU.EXE failed to execute", server,
                     LaunchErrorText(result)};
    }
    return std::nullopt;
}

// The file is complete once the server that writes it has ended: one that writes in place
// must not be read half-way. The server gets the five seconds; one that takes longer is ended.
std::optional<Lines> wait_for_server(int child, const std::string& info, const PageDialogs& d) {
    if (d.busy)
        d.busy(true);
    bool ended = platform_wait_child(child, kWait);
    if (!ended)
        platform_end_child(child);
    if (d.busy)
        d.busy(false);
    if (!exists(info))
        return Lines{"FAILED TO GENERATE INFO FILE", info,
                     "RAVODU.EXE executed, but failed to generate INFO file",
                     "Please check for write permission to directory."};
    if (!ended) {
        remove_file_quietly(info); // an unfinished request must not be mailed
        return Lines{"FAILED TO GENERATE INFO FILE", info,
                     "RAVODU.EXE did not finish writing the INFO file within 5 seconds."};
    }
    return std::nullopt;
}

// The produced file from its fifth line on, byte for byte.
std::string after_head(const std::string& produced) {
    size_t start = 0;
    for (int i = 0; i < kHeadLines && start < produced.size(); ++i) {
        size_t lf = produced.find('\n', start);
        start = lf == std::string::npos ? produced.size() : lf + 1;
    }
    return produced.substr(start);
}

std::string contact_head(const ContactFields& c) {
    return c.company + "\n" + "    EMAIL: " + c.email + "\n" +
           "      FAX: " + (c.fax.empty() ? std::string("N/A") : c.fax) + "\n" +
           "TELEPHONE: " + c.phone + "\n";
}

// Asks for a directory until the file is saved there; the save path, or nothing when cancelled,
// with *save_error the error of the last save that failed (0 when none did).
std::optional<std::string> save_request(const std::string& text, const PageDialogs& d,
                                        int* save_error) {
    for (;;) {
        std::optional<std::string> dir = d.choose_directory("Save VORA_SERVER_INFO to ...", ".");
        if (!dir)
            return std::nullopt;
        std::string path = platform_join_path(*dir, kInfoName);
        // Whole or not at all, never half of it mailed; what lies under the name is replaced,
        // a link there never written through.
        if (write_whole_file(path, text, WholeFileWrite::replace))
            return path;
        *save_error = platform_last_error().code;
        d.message(PageMessage{"CANNOT SAVE FILE",
                              {"Permission denied to save file.", path,
                               FormatSystemError(kThreadLastError, kSaveErrorRoom)}});
    }
}

Lines instructions(const std::string& saved, const ContactFields& c, const RequestPlaces& p) {
    return {"EMAIL YOUR REQUEST",
            "------------------",
            "Your VORA_SERVER_INFO request file has been generated:",
            "    " + saved,
            "Please email this file, along with complete",
            "details regarding your license request to",
            "    " + p.vendor_email,
            "The subject line should be",
            "    SUBJECT: License Request for " + c.company,
            "Please allow one full business day to process your request."};
}

// Moves the produced file aside and reads it; an error block when either fails.
std::optional<Lines> take_produced(const std::string& info, const std::string& orig,
                                   std::string* produced, int* code) {
    std::error_code ec;
    fs::rename(info, orig, ec);
    if (ec) {
        platform_set_errno(ec.value());
        *code = ec.value();
        return Lines{"FAILED TO GENERATE INFO FILE", info, "Cannot rename it to:", orig,
                     LastErrorText()};
    }
    std::optional<std::string> text =
        read_whole_file(orig, nullptr, FinalLink::refuse, kLargestServerInfo);
    if (!text) {
        *code = platform_last_error().code;
        return Lines{"FAILED TO GENERATE INFO FILE", "Cannot read:", orig, LastErrorText()};
    }
    *produced = std::move(*text);
    return std::nullopt;
}

// An error block as the result: its first line is the title.
LicenseRequestResult failed(Lines lines, int code = 0) {
    std::string title = lines.front();
    return {std::move(lines), action_failed(std::move(title), code), {}, {}};
}

// From the program's path on: runs the server, saves its file and gives the instructions.
LicenseRequestResult generate(const ContactFields& contact, const RequestPlaces& places,
                              const std::string& work_dir, const PageDialogs& dialogs) {
    std::string program_dir = platform_directory_of(places.program_path);
    std::string info = platform_join_path(work_dir, kInfoName);
    std::string orig = info + ".orig";
    // Files of an earlier generation would be taken for the new one.
    remove_file_quietly(info);
    remove_file_quietly(orig);
    int server = -1;
    int code = 0;
    if (auto error = launch_server(program_dir + kLicenseServerExe, work_dir, &server, &code))
        return failed(*error, code);
    if (auto error = wait_for_server(server, info, dialogs))
        return failed(*error);
    std::string produced;
    if (auto error = take_produced(info, orig, &produced, &code))
        return failed(*error, code);
    int save_error = 0;
    std::string text = contact_head(contact) + after_head(produced);
    std::optional<std::string> saved = save_request(text, dialogs, &save_error);
    // Given up after a save that failed, the request was not saved because it could not be.
    if (!saved)
        return {{"SAVE OPERATION ABORTED BY USER."},
                save_error ? action_failed("CANNOT SAVE FILE", save_error)
                           : action_refused("SAVE OPERATION ABORTED BY USER."),
                {},
                {}};
    remove_file_quietly(orig);
    return {instructions(*saved, contact, places), action_done(), *saved, std::move(text)};
}

} // namespace

std::string LicenseRequestEmail() {
    const char* setting = std::getenv("VORA_LICENSE_REQUEST_EMAIL");
    return setting && *setting ? setting : kDefaultVendorEmail;
}

RequestPlaces DefaultRequestPlaces() {
    return {platform_executable_path(), platform_temp_dir(), LicenseRequestEmail()};
}

LicenseRequestResult GenerateServerInfoRequest(const ContactFields& contact,
                                               const RequestPlaces& places,
                                               const PageDialogs& dialogs) {
    // An incomplete contact is no request: nothing is run, nothing recorded.
    if (auto error = missing_contact(contact))
        return failed(*error);
    LicenseRequestResult r;
    std::string target = places.program_path;
    if (places.program_path.empty()) {
        r = failed({"PATH ERROR", "GetModuleFileName failed: Cannot find installation."});
    } else {
        std::string program_dir = platform_directory_of(places.program_path);
        std::string work_dir = places.work_dir.empty() ? program_dir : places.work_dir;
        r = generate(contact, places, work_dir, dialogs);
        target = r.saved.empty() ? platform_join_path(work_dir, kInfoName) : r.saved;
    }
    audit_outcome(AuditAction::Request, target, r.outcome, dialogs.face);
    return r;
}
