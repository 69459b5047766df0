// The program's entry: one qzwxApp whose main form is the license manager.
#include "app/main_form.h"
#include "build_info.h"
#include "platform/path.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/test_hooks.h"

#include <cstdio>
#include <cstring>

namespace {

// Hooks the main form into the wxWidgets application. The watch is read from the environment once
// the base class has started, and is then offered the events that pass through FilterEvent.
class VoraLicenseApp : public qzwxApp {
  public:
    // The leading :: picks the free function; without it the method would call itself.
    qzHandle BuildMainForm(qzHandle parent) override { return ::BuildMainForm(parent); }
    bool OnInit() override {
        if (!qzwxApp::OnInit())
            return false;
        shownWatch = qzShownWatchFromEnvironment();
        return true;
    }
    int FilterEvent(wxEvent& event) override {
        qzExitOnceShown(shownWatch, event, *this);
        // The base class's answer is returned, so the watch does not decide how the event is
        // handled.
        return qzwxApp::FilterEvent(event);
    }

  private:
    qzShownWatch shownWatch;
};

const char usage[] =
    "Usage: %s [--help | --version]\n"
    "\n"
    "The VORA License Manager: the license servers, their licenses and jobs, the license\n"
    "service, the license file and license requests. With a payload appended (as\n"
    "vora-license-setup) it opens as the installer of the server's programs instead.\n"
    "It runs RAVODU.EXE from its own directory.\n"
    "\n"
    "Settings (environment):\n"
    "  VORA_LICENSE_SERVER        the servers to ask: host or port@host, separated by blanks\n"
    "  VORA_LICENSE_SERVER_PORT   the default port (31010)\n"
    "  VORA_FILE                  a directive file naming servers and ports\n"
    "  VORA_SECURITY_DIR          the directory of server_data\n"
    "  VORA_JOB_END_KEY           the job-end key, 32 hex digits (or VORA_JOB_END_KEY_FILE)\n"
    "  VORA_SERVICE_MANAGER       system or user: the systemd manager for the service\n"
    "  VORA_LICENSE_REQUEST_EMAIL the vendor's address for license requests\n";

// Skips the directory part: "/usr/bin/vora" has the 9-character directory "/usr/bin/", leaving
// "vora". The result points into argv0 and lives as long as it does.
const char* program_name(const char* argv0) {
    return argv0 + platform_directory_of(argv0).size();
}

// --help and --version are answered before wx starts, so they work without a display.
// Returns the exit status, or -1 to run the program.
int answer_without_display(int argc, char** argv) {
    const char* name = argc > 0 ? program_name(argv[0]) : "vora-license-info";
    // The first recognised option wins; other arguments are passed over here and reach wxEntry
    // unchanged.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(usage, name);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s (%s)\n", name, kBuildVersion, kBuildDate);
            return 0;
        }
    }
    return -1;
}
} // namespace

// Defines what wxWidgets needs to create the application but no main, so the one below has to call
// wxEntry.
wxIMPLEMENT_APP_NO_MAIN(VoraLicenseApp);

int main(int argc, char** argv) {
    if (int status = answer_without_display(argc, argv); status >= 0)
        return status;
    // Turns off wxWidgets' assertion checks, and has to come before wxEntry to cover startup as
    // well.
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}
