// The license manager as a screen reader's and a keyboard's user meets it: every page's widgets
// read through AT-SPI by another process (as a screen reader reads them), keys pressed on the
// display, and the program in the user's language. Runs on a display and a session bus of its
// own (scripts/with-own-display, scripts/with-a11y-bus).
#include "app/app_state.h"
#include "app/servers/server_handlers.h"
#include "app/test_hooks.h"
#include "builder/form_builder.h"
#include "file_text.h"
#include "manager_world.h"
#include "platform/run_program.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/qzwxlist.h"
#include "qzapi_wx/src/widget.h"

#include <nlohmann/json.hpp>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

using Json = nlohmann::json;

// Runs the AT-SPI probe on this process while this process serves its accessible objects;
// what it printed, or "" when it failed or took longer than 30 s.
std::string probe(const std::string& mode, const std::function<void()>& meanwhile = {}) {
    const std::string out = qzTestHome() + "/probe-" + mode + ".json";
    const std::string pid = std::to_string(getpid());
    ProgramRun run;
    run.argv = {ATSPI_PROBE, mode, pid};
    run.out = ProgramSink::File;
    run.out_path = out;
    run.err = ProgramSink::Inherit;
    // The probe stands in for a screen reader: the leaks of its AT-SPI library are not ours, and
    // a sanitized build must not fail it for them.
    run.env = {"ASAN_OPTIONS=detect_leaks=0"};
    ProgramChild child;
    ProgramResult result;
    if (!platform_start_program(run, &child, &result))
        return "";
    if (meanwhile)
        meanwhile();
    // This process serves the probe's questions while it waits.
    qzWaitFor([&] { return !platform_program_running(child); }, 30000);
    if (platform_program_running(child)) {
        platform_end_program(&child, &result);
        return "";
    }
    platform_wait_program(&child, std::chrono::milliseconds(0), &result);
    return result.exit_status == 0 ? ReadFile(out) : "";
}

// Every object of a probed tree, depth first.
void flatten(const Json& node, std::vector<Json>& out) {
    out.push_back(node);
    for (const Json& child : node["children"])
        flatten(child, out);
}

struct Expected {
    const char* role;
    const char* name;
    const char* description; // "" where none is wanted
    const char* labelledBy;  // the label's text, "" where none
};

bool matches(const Json& node, const Expected& e) {
    if (node["role"] != e.role || node["name"] != e.name || node["description"] != e.description)
        return false;
    const Json& by = node["relations"].value("labelled-by", Json::array());
    if (*e.labelledBy == '\0')
        return by.empty();
    return by.size() == 1 && by[0] == std::string("label:") + e.labelledBy;
}

const std::string kRegisters = "Registers RAVODU.EXE with the Windows Service Control Manager";
const std::string kRemoves = "Removes service definition from Windows Service Control Manager";
const std::string kStops = "Stops the service using Windows Service Control Manager";
const std::string kStarts = "Starts the service using Windows Service Control Manager";
const std::string kStatus = "VORA License Manager Service Status";

// Every page's controls as a screen reader should read them (each at least once; the two
// server pages share most of theirs).
const Expected kPageWidgets[] = {
    {"combo box", "Choose a Server", "", "Choose a Server"},
    {"text", "Specify a Server", "", ""},
    {"push button", "Refresh", "", ""},
    {"push button", "Server Info", "", ""},
    {"push button", "License Summary", "", ""},
    {"push button", "Licenses In Use", "", ""},
    {"push button", "Delete Item", "", ""},
    {"table", "License Information", "", "License Information"},
    {"push button", "Vendor License Summary", "", ""},
    {"table", "Vendor License Information", "", "Vendor License Information"},
    {"push button", "Refresh", kStatus.c_str(), ""},
    {"table", kStatus.c_str(), "", kStatus.c_str()},
    {"push button", "Install", kRegisters.c_str(), ""},
    {"push button", "Uninstall", kRemoves.c_str(), ""},
    {"push button", "Stop", kStops.c_str(), ""},
    {"push button", "Start", kStarts.c_str(), ""},
    {"push button", "Open Windows SCM", "", ""},
    {"push button", "Open Windows Event Log", "", ""},
    {"push button", "Open RAVODU Log", "", ""},
    {"text", "Company Name:", "", "Company Name:"},
    {"text", "Email Address:", "", "Email Address:"},
    {"text", "Telephone Number:", "", "Telephone Number:"},
    {"text", "Fax Address:", "", "Fax Address:"},
    {"push button", "GENERATE", "VORA_SERVER_INFO FILE", ""},
    {"table", "Instructions", "", "Instructions"},
    {"push button", "View Existing", "", ""},
    {"push button", "Import License File", "", ""},
    {"push button", "Import Clipboard", "", ""},
};

std::vector<Json> probedObjects() {
    const std::string text = probe("tree");
    std::vector<Json> all;
    if (!text.empty())
        flatten(Json::parse(text), all);
    return all;
}

TEST(ScreenReader, ReadsEveryPagesWidgetsWithTheirRolesNamesAndLabels) {
    ASSERT_BUILDER_LIVE();
    const std::vector<Json> all = probedObjects();
    ASSERT_FALSE(all.empty()) << "the probe read nothing";
    for (const Expected& e : kPageWidgets)
        EXPECT_TRUE(
            std::any_of(all.begin(), all.end(), [&](const Json& n) { return matches(n, e); }))
            << e.role << " \"" << e.name << "\" described \"" << e.description
            << "\" labelled by \"" << e.labelledBy << "\"";
    for (const Json& n : all) {
        EXPECT_NE(n["role"], "toggle button") << n["name"];
        // A label names or describes only the widget the form places it with.
        for (const char* rel : {"label-for", "description-for"})
            EXPECT_LE(n["relations"].value(rel, Json::array()).size(), 1u) << n["name"];
        if (n["role"] != "label")
            continue;
        for (const Json& target : n["relations"].value("label-for", Json::array()))
            EXPECT_FALSE(target.get<std::string>().starts_with("panel:")) << n["name"];
    }
}

// The description labels each describe the button of their own row, nothing else.
TEST(ScreenReader, EachServiceDescriptionDescribesItsOwnButton) {
    const std::vector<Json> all = probedObjects();
    ASSERT_FALSE(all.empty()) << "the probe read nothing";
    const std::pair<std::string, std::string> rows[] = {
        {kRegisters, "Install"}, {kRemoves, "Uninstall"}, {kStops, "Stop"}, {kStarts, "Start"}};
    for (const auto& [text, button] : rows) {
        auto label = std::find_if(all.begin(), all.end(), [&](const Json& n) {
            return n["role"] == "label" && n["name"] == text;
        });
        ASSERT_NE(label, all.end()) << text;
        EXPECT_EQ((*label)["relations"].value("description-for", Json::array()),
                  Json::array({"push button:" + button}))
            << text;
        EXPECT_EQ((*label)["relations"].value("label-for", Json::array()), Json::array()) << text;
    }
}

TEST(ScreenReader, AMessageBoxIsSpokenWithItsTitle) {
    ASSERT_BUILDER_LIVE();
    qzRealMessageBoxes shown;
    const std::string text = probe(
        "alert", [] { SimpleMessage("SERVER ERROR", "Server info request failed", nullptr); });
    ASSERT_FALSE(text.empty()) << "no box was read and answered";
    const Json box = Json::parse(text);
    EXPECT_EQ(box["role"], "alert");
    const std::string spoken =
        box["name"].get<std::string>() + " " + box["description"].get<std::string>();
    EXPECT_NE(spoken.find("SERVER ERROR"), std::string::npos) << spoken;
}

// The server menu's native button takes the focus; the menu itself must say it has it.
TEST(ScreenReader, TheServerMenuReportsTheFocus) {
    ASSERT_BUILDER_LIVE();
    AppState& app = TheAppState();
    wxWindow* menu = app.voraServerList->native->window;
    for (wxWindow* child : menu->GetChildren())
        child->SetFocus();
    ASSERT_TRUE(
        qzWaitFor([&] { return menu->HasFocus() || menu->IsDescendant(wxWindow::FindFocus()); }));
    const std::vector<Json> all = probedObjects();
    ASSERT_FALSE(all.empty()) << "the probe read nothing";
    auto focused = std::find_if(all.begin(), all.end(), [](const Json& n) {
        const Json& s = n["states"];
        return std::find(s.begin(), s.end(), "focused") != s.end();
    });
    ASSERT_NE(focused, all.end()) << "nothing reports the focus";
    EXPECT_EQ((*focused)["role"], "combo box");
    EXPECT_EQ((*focused)["name"], "Choose a Server");
}

// A screen reader's way of listening: the probe hears every event of this process and reads
// each event's object as it comes, also while a window is going away. Its lines, "event TYPE
// NAME", go to `heard`.
struct ListeningReader {
    std::string heard = qzTestHome() + "/heard.txt";
    ProgramChild child;
    ProgramResult result;

    bool start() {
        ProgramRun run;
        run.argv = {ATSPI_PROBE, "listen", std::to_string(getpid())};
        run.out = ProgramSink::File;
        run.out_path = heard;
        run.err = ProgramSink::Inherit;
        run.env = {"ASAN_OPTIONS=detect_leaks=0"};
        return platform_start_program(run, &child, &result) &&
               qzWaitFor([&] { return hasHeard("listening"); }, 20000);
    }
    bool hasHeard(const std::string& line) const {
        return ReadFile(heard).find(line) != std::string::npos;
    }
    ~ListeningReader() {
        if (child.pid > 0)
            platform_end_program(&child, &result);
    }
};

// Cancels the folder chooser as its Cancel button does, once the reader has heard it open:
// from a timer, since the chooser's modal loop runs inside the button's handler.
class CancelChooser : public wxTimer {
  public:
    explicit CancelChooser(const ListeningReader& reader) : reader_(reader) {}
    bool cancelled = false;
    void Notify() override {
        if (!reader_.hasHeard("event window:create " + std::string(kChooserTitle)))
            return;
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr && !cancelled; w = w->next) {
            auto* window = static_cast<GtkWidget*>(w->data);
            if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_mapped(window)) {
                cancelled = true;
                gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
            }
        }
        g_list_free(windows);
    }
    static constexpr char kChooserTitle[] = "Save VORA_SERVER_INFO to ...";

  private:
    const ListeningReader& reader_;
};

// The critical warnings among a program's standard error lines.
std::vector<std::string> criticalLines(const std::string& errors) {
    std::vector<std::string> found;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (line.find("CRITICAL") != std::string::npos)
            found.push_back(line);
    return found;
}

void walkPagesAndCancelTheChooser() {
    namespace fs = std::filesystem;
    const fs::path prog = fs::path(qzTestHome()) / "installed";
    fs::create_directories(prog);
    fs::copy_file(RAVODU_EXE, prog / "RAVODU.EXE");
    SetRequestPlaces(RequestPlaces{(prog / "vora-license-info").string(), qzTestHome() + "/",
                                   "requests@vendor.test"});
    ListeningReader reader;
    if (!reader.start()) {
        std::fprintf(stderr, "the listening reader did not start\n");
        std::exit(1);
    }
    for (int page : {1, 2, 3, 4})
        TurnToPage(page);
    for (const char* field : {"infofile_company", "infofile_email", "infofile_phone"})
        SimpleFind(field)->SetText(SimpleFind(field), "Northwind");
    qzRealModalLoops real;
    CancelChooser cancel(reader);
    cancel.Start(20);
    SimpleWidget* generate = SimpleFind("infofile_generate");
    generate->OnActivate(generate);
    for (int page : {4, 3, 2, 1})
        TurnToPage(page);
    // The reader has read the chooser as it went away.
    qzWaitFor(
        [&] {
            return reader.hasHeard("event window:destroy " +
                                   std::string(CancelChooser::kChooserTitle));
        },
        20000);
    if (!cancel.cancelled) {
        std::fprintf(stderr, "no folder chooser was shown\n");
        std::exit(1);
    }
}

// Every page walked and the request page's folder chooser opened and cancelled, with the
// accessibility bridge on and a screen reader listening: GTK, ATK and GObject refuse no call of
// ours nor of the reader's (a critical warning on standard error).
TEST(ScreenReader, EveryPageAndTheFolderChooserRaiseNoCriticalWarnings) {
    ASSERT_BUILDER_LIVE();
    const qzChildResult child = qzRunInChild("walk", walkPagesAndCancelTheChooser);
    EXPECT_EQ(child.exitCode, 0) << child.errorOutput;
    for (const std::string& line : criticalLines(child.errorOutput))
        ADD_FAILURE() << line;
}

} // namespace
