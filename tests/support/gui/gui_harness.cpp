/*
 * Runs a test program's wxWidgets app and GoogleTest cases in one process. main redirects the home
 * folder, registers the hook that answers modal dialogs, starts the app and runs the tests, then
 * cleans up. Each message box the hook answers goes into one shared list and, in a child process,
 * into a log file as well. A test whose code ends the program re-runs itself as a child, and the
 * parent rebuilds the child's boxes from that log. The environment variables below are the only
 * channel from parent to child.
 */
#include "tests/support/gui/gui_harness.h"
#include "platform/environment.h"

#include "file_text.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/frame.h"
#include "temp_folder.h"
#include "tests/support/gui/run_self.h"

#include <wx/evtloop.h>
#include <wx/modalhook.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Environment the parent hands to a child run.
const char childKeyVar[] = "QZ_TEST_CHILD_KEY";
const char boxLogVar[] = "QZ_TEST_BOX_LOG";
const char homeVar[] = "QZ_TEST_HOME";

// A title must not contain fieldEnd, nor a title or text boxEnd, as parseBoxLog splits there.
// Newlines are fine.
const char fieldEnd = '\x1f';
const char boxEnd = '\x1e';

std::vector<qzTestBox> boxes;
std::string home;
// True only when this process made the folder. A child uses one below its parent's home and leaves
// the removal to the parent.
bool ownsHome = false;
int childCount = 0;
bool realModalLoops = false;
bool realMessageBoxes = false;

qzHandle defaultMainForm(qzHandle parent) {
    return qzCreateFrame(parent, "qz test frame", 400, 300);
}

class HarnessApp : public qzwxApp {
  public:
    qzHandle BuildMainForm(qzHandle parent) override { return qzTestMainForm(parent); }
};

// Does nothing unless the log variable is set, as qzRunInChild does for a child. Append mode keeps
// the boxes logged before.
void appendToBoxLog(const qzTestBox& box) {
    const char* path = std::getenv(boxLogVar);
    if (path == nullptr)
        return;
    // Written and closed at once: the program may end right after the box.
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s%c%s%c", box.title.c_str(), fieldEnd, box.text.c_str(), boxEnd);
        std::fclose(f);
    }
}

// Answers every modal dialog no test expectation took: message boxes with their default
// affirmative button, anything else with cancel.
class RecordingHook : public wxModalDialogHook {
  protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        // wxID_NONE lets the dialog run its own modal loop; any other value becomes the result of
        // ShowModal without the dialog being shown.
        if ((box == nullptr && realModalLoops) || (box != nullptr && realMessageBoxes))
            return wxID_NONE;
        if (box == nullptr) {
            std::fprintf(stderr, "[harness] dialog \"%s\" cancelled\n",
                         dialog->GetTitle().utf8_str().data());
            return wxID_CANCEL;
        }
        qzTestBox record{std::string(box->GetCaption().utf8_str()),
                         std::string(box->GetMessage().utf8_str()), box->GetMessageDialogStyle()};
        std::fprintf(stderr, "[harness] box \"%s\": %s\n", record.title.c_str(),
                     record.text.c_str());
        appendToBoxLog(record);
        boxes.push_back(record);
        // A box with Yes and No buttons gets Yes; any other, OK/Cancel included, gets OK.
        return (record.style & wxYES_NO) != 0 ? wxID_YES : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Reads back what appendToBoxLog wrote: "Title", fieldEnd, "Text", boxEnd gives one box. The log
// holds no style, so it is 0 here. An entry without fieldEnd is dropped.
std::vector<qzTestBox> parseBoxLog(const std::string& text) {
    std::vector<qzTestBox> result;
    std::istringstream in(text);
    std::string entry;
    while (std::getline(in, entry, boxEnd)) {
        const size_t split = entry.find(fieldEnd);
        if (split != std::string::npos)
            result.push_back({entry.substr(0, split), entry.substr(split + 1), 0});
    }
    return result;
}

// Must run before wxEntryStart, so that the toolkit already sees the redirected directories when
// it starts.
void setUpHome() {
    if (const char* given = std::getenv(homeVar)) {
        home = given;
    } else {
        try {
            home = MakeTempFolder("qztest").string();
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::exit(2);
        }
        ownsHome = true;
    }
    fs::create_directories(home + "/.config");
    platform_set_env("HOME", home.c_str(), true);
    platform_set_env("XDG_CONFIG_HOME", (home + "/.config").c_str(), true);
    platform_set_env("XDG_DATA_HOME", (home + "/.local/share").c_str(), true);
    platform_set_env("XDG_CACHE_HOME", (home + "/.cache").c_str(), true);
    std::error_code failed;
    fs::current_path(home, failed);
    if (failed)
        std::fprintf(stderr, "chdir %s: %s\n", home.c_str(), failed.message().c_str());
}

// Turns a wx assertion into a test failure at the asserting file and line; the test then carries
// on.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

void removeHome() {
    if (!ownsHome)
        return;
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

// Gives "Suite.Name", the form --gtest_filter takes. GoogleTest has no current test outside a
// running one, so call this only from within a test.
std::string currentTestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The child gets its key, box log and HOME through its environment.
std::vector<std::string> childEnvironment(const std::string& key, const fs::path& dir) {
    return {std::string(childKeyVar) + "=" + key,
            std::string(boxLogVar) + "=" + (dir / "boxes").string(),
            std::string(homeVar) + "=" + (dir / "home").string()};
}

} // namespace

// Initialised with a constant, so it is set before any dynamic initialiser runs and a test
// program's own assignment is not overwritten.
qzHandle (*qzTestMainForm)(qzHandle parent) = defaultMainForm;

qzRealModalLoops::qzRealModalLoops() {
    realModalLoops = true;
}

qzRealModalLoops::~qzRealModalLoops() {
    realModalLoops = false;
}

qzRealMessageBoxes::qzRealMessageBoxes() {
    realMessageBoxes = true;
}

qzRealMessageBoxes::~qzRealMessageBoxes() {
    realMessageBoxes = false;
}

// Refers to the live list, which grows as boxes are answered. A child's boxes are not in it but in
// its qzChildResult.
const std::vector<qzTestBox>& qzTestBoxes() {
    return boxes;
}

void qzClearTestBoxes() {
    boxes.clear();
}

std::string qzTestHome() {
    return home;
}

void qzPumpEvents() {
    if (wxTheApp == nullptr)
        return;
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    wxYield();
}

// Tests cond before pumping, so a condition that already holds returns at once. The time is
// checked only between pumps, so a slow event handler can overrun it. cond is called once more
// after the deadline.
bool qzWaitFor(const std::function<bool()>& cond, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return cond();
        qzPumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

qzChildResult qzRunInChild(const std::string& key, const std::function<void()>& body,
                           const std::vector<std::string>& env) {
    // The child runs the same test from its start, so code ahead of this call runs there too, and
    // calls with other keys return a default result with exitCode -1.
    if (const char* wanted = std::getenv(childKeyVar)) {
        if (key == wanted) {
            body();
            std::fflush(nullptr);
            // _Exit skips destructors and exit handlers and does not flush streams, hence the
            // fflush before it.
            std::_Exit(0);
        }
        return {}; // another key's child: this call is not what it runs
    }
    const fs::path dir = fs::path(home) / ("child-" + std::to_string(++childCount));
    fs::create_directories(dir / "home");
    qzChildResult result;
    std::vector<std::string> childEnv = childEnvironment(key, dir);
    childEnv.insert(childEnv.end(), env.begin(), env.end());
    result.exitCode = qzRunSelf({"--gtest_filter=" + currentTestName()}, childEnv,
                                (dir / "stderr").string(), 60000);
    result.boxes = parseBoxLog(ReadFile(dir / "boxes"));
    result.errorOutput = ReadFile(dir / "stderr");
    return result;
}

int main(int argc, char** argv) {
    // Comes first because it takes GoogleTest's own flags out of argv before wx parses the rest.
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // test discovery at build time needs no display
    setUpHome();
    wxSetAssertHandler(failOnAssert);
    RecordingHook hook;
    hook.Register();
    // wx owns the app from here and deletes it in wxEntryCleanup.
    wxApp::SetInstance(new HarnessApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "Cannot start wxWidgets: is there a display (xvfb-run -a)?\n");
        removeHome();
        return 2;
    }
    // Stays 1 when OnInit fails, so a run without tests does not count as a pass.
    int rc = 1;
    if (wxTheApp->CallOnInit()) {
#ifdef __WXMSW__
        // wxMSW hands timer and paint messages to wx only from an active event loop; GTK's
        // pump runs without one.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
#endif
        rc = RUN_ALL_TESTS();
        wxTheApp->OnExit();
    } else {
        std::fprintf(stderr, "qzwxApp::OnInit failed\n");
    }
    wxEntryCleanup();
    hook.Unregister();
    removeHome();
    return rc;
}
