/*
 * Starts the program in a home folder of its own and drives it from outside, as a user would. The
 * program describes its windows in a JSON file; windows() reads it afresh and waitFor() polls it
 * until a condition holds. The click methods take positions from that description and send real
 * pointer events through xdotool, while boxes and choosers are found by title and answered with
 * keys. launch() or start() comes first; stop() asks the program to close and forces it only if
 * that fails, and the destructor ends what is left and removes the home folder.
 */
#include "tests/e2e/e2e_program.h"
#include "platform/run_program.h"
#include "process_status.h"
#include "temp_folder.h"
#include "tests/e2e/e2e_x11.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a tool with its arguments and gives its standard output; what it says on its standard
// error is dropped, and it is ended after 30 s.
std::string run(std::vector<std::string> argv) {
    ProgramRun tool;
    tool.argv = std::move(argv);
    tool.err = ProgramSink::Discard;
    tool.timeout = std::chrono::seconds(30);
    return platform_run_program(tool).output;
}

// The arguments of `head` followed by the space-separated words of `tail` ("ctrl+a BackSpace").
std::vector<std::string> with_words(std::vector<std::string> head, const std::string& tail) {
    // Extraction skips runs of spaces, so an empty tail adds no argument.
    std::istringstream words(tail);
    for (std::string w; words >> w;)
        head.push_back(w);
    return head;
}

void nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Returns a copy of the first match, so the result stays valid after a temporary description is
// gone.
std::optional<Json> findWindow(const Json& windows, const std::function<bool(const Json&)>& ok) {
    for (const Json& w : windows)
        if (ok(w))
            return w;
    return std::nullopt;
}

// Gives the window the keyboard's focus, then presses the keys in it.
void focusAndKey(const std::string& id, const std::string& keys) {
    // --sync waits for the focus to arrive; keys sent sooner could be lost.
    run({"xdotool", "windowfocus", "--sync", id});
    run(with_words({"xdotool", "key", "--window", id}, keys));
}

std::string mainWindowId(pid_t pid) {
    // The name is a regular expression matched at the start of the title. The first id found is
    // taken, and the result is "" when nothing matches.
    std::istringstream ids(run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid),
                                "--name", "^VORA License"}));
    std::string id;
    ids >> id;
    return id;
}

} // namespace

std::string e2eArtifactsDir() {
    const char* dir = std::getenv("VORA_E2E_ARTIFACTS");
    // A variable set to an empty string counts as unset.
    const std::string path = dir != nullptr && *dir != '\0' ? dir : "e2e-artifacts";
    fs::create_directories(path);
    return fs::absolute(path).string();
}

std::vector<std::string> e2eItems(const Json& list) {
    std::vector<std::string> items;
    if (list.contains("items"))
        for (const Json& i : list["items"])
            items.push_back(i.get<std::string>());
    return items;
}

bool E2eProgram::start(const std::string& program, const std::vector<std::string>& env) {
    // The window gets 20 s to show; mainShown() reads the description itself, so the one passed in
    // is ignored.
    return launch(program, env) && waitFor([this](const Json&) { return mainShown(); }, 20000);
}

bool E2eProgram::mainShown() const {
    return findWindow(windows(),
                      [](const Json& e) {
                          return e.value("shown", false) &&
                                 e.value("title", "").starts_with("VORA License");
                      })
        .has_value();
}

long E2eProgram::peakRssKb() const {
    return std::max(0L, ProcessStatusKb(static_cast<pid_t>(process.pid), "VmHWM"));
}

bool E2eProgram::launch(const std::string& program, const std::vector<std::string>& env) {
    try {
        // Kept in home at once, so the destructor removes the folder even when the start fails
        // below.
        home = MakeTempFolder("vora-e2e").string();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e: no home folder for %s: %s\n", program.c_str(), e.what());
        return false;
    }
    mapPath = home + "/windows.json";
    // XDG_DATA_HOME stays: the systemd user instance reads the program's units from there.
    ProgramRun run;
    run.argv = {program};
    run.env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
               "XDG_CACHE_HOME=" + home + "/.cache", "VORA_WIDGET_MAP=" + mapPath, "GTK_A11Y=none"};
    run.env.insert(run.env.end(), env.begin(), env.end());
    // The working directory is the private home, so files the program saves by default land there
    // and not in the tests' directory.
    run.dir = home;
    run.out = run.err = ProgramSink::Inherit;
    ProgramResult started;
    if (platform_start_program(run, &process, &started))
        return true;
    std::fprintf(stderr, "e2e: cannot start %s: %s\n", program.c_str(),
                 std::strerror(started.error));
    return false;
}

int E2eProgram::waitEnd(int timeoutMs) {
    // Nothing is running, so the last known status is the answer.
    if (process.pid <= 0)
        return exitStatus;
    ProgramResult result;
    platform_wait_program(&process, std::chrono::milliseconds(timeoutMs), &result);
    // Still running after the time limit: exitStatus keeps its value and the caller may wait
    // again.
    if (!result.ended)
        return -1;
    exitStatus = result.exit_status;
    return exitStatus;
}

int E2eProgram::stop() {
    if (process.pid <= 0)
        return exitStatus;
    const std::string id = mainWindowId(static_cast<pid_t>(process.pid));
    // With no main window to close, or when the request to it fails, the process itself is asked
    // to end.
    if (id.empty() || !e2eAskToClose(id))
        platform_ask_program_to_end(process);
    waitEnd();
    // The result of a forced end is not copied to exitStatus, which keeps its initial -1, so a
    // caller expecting 0 sees that the program did not close when asked.
    if (process.pid > 0) {
        ProgramResult result;
        platform_end_program(&process, &result);
    }
    return exitStatus;
}

E2eProgram::~E2eProgram() {
    ProgramResult ended;
    // The program is ended before its home is removed, so it is not still writing there.
    platform_end_program(&process, &ended);
    if (!home.empty())
        fs::remove_all(home);
}

Json E2eProgram::windows() const {
    std::ifstream in(mapPath);
    if (!in)
        return Json::array();
    // Parsing without exceptions turns incomplete or malformed text into a discarded value. That
    // counts as no windows, and a polling caller simply reads again.
    Json j = Json::parse(in, nullptr, false);
    return j.is_discarded() ? Json::array() : j;
}

std::optional<Json> E2eProgram::shown(const std::string& name) const {
    return findWindow(windows(), [&](const Json& e) {
        return e.value("shown", false) && e.value("name", "") == name;
    });
}

// Calls cond at least twice before giving up: it is tried before each 50 ms nap and once more
// after the deadline, so a change during the last nap still counts. The time is checked only
// between calls, so a cond that itself waits can run past timeoutMs. Since cond runs repeatedly,
// whatever it stores must stand being stored again.
bool E2eProgram::waitFor(const std::function<bool(const Json&)>& cond, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (cond(windows()))
            return true;
        nap();
    } while (Clock::now() < deadline);
    return cond(windows());
}

bool E2eProgram::waitShown(const std::string& name, int timeoutMs) {
    return waitFor([&](const Json&) { return shown(name).has_value(); }, timeoutMs);
}

void E2eProgram::clickAt(int x, int y) const {
    // mousemove --sync waits for the pointer to move: to where it already is, it waits in vain.
    const std::string at = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
    // The text compared ends in a newline, so Y=5 does not match a pointer at Y=50.
    if (run({"xdotool", "getmouselocation", "--shell"}).starts_with(at))
        run({"xdotool", "click", "1"});
    else
        run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

void E2eProgram::click(const Json& window) const {
    const Json& r = window["screen"];
    // The rectangle is x, y, width, height, and the click goes to its middle: [100, 40, 80, 30]
    // gives 140, 55.
    clickAt(r[0].get<int>() + r[2].get<int>() / 2, r[1].get<int>() + r[3].get<int>() / 2);
}

bool E2eProgram::clickShown(const std::string& name) {
    if (!waitShown(name))
        return false;
    click(*shown(name));
    return true;
}

bool E2eProgram::clickTab(const std::string& notebook, const std::string& label) {
    std::optional<Json> at;
    waitFor([&](const Json&) {
        if (auto nb = shown(notebook))
            for (const Json& tab : (*nb)["tabs"])
                if (tab.value("label", "") == label && tab["at"].is_array())
                    at = tab["at"];
        return at.has_value();
    });
    if (!at)
        return false;
    clickAt((*at)[0].get<int>(), (*at)[1].get<int>());
    return true;
}

bool E2eProgram::clickButton(const std::string& label) {
    std::optional<Json> button;
    waitFor([&](const Json& ws) {
        // The class must contain "Button", so another kind of window with the same label is not
        // clicked.
        button = findWindow(ws, [&](const Json& e) {
            return e.value("shown", false) && e.value("label", "") == label &&
                   e.value("class", "").find("Button") != std::string::npos;
        });
        return button.has_value();
    });
    if (!button)
        return false;
    click(*button);
    return true;
}

bool E2eProgram::clickListRow(const std::string& name, int n) {
    // Rows as the program found them by hit-testing; a row must be in view to be clicked.
    std::optional<int> y;
    int x = 0;
    waitFor([&](const Json&) {
        // Each row holds its 1-based number and a screen y. The click lands 3 pixels below that y
        // and 20 right of the list's left edge: y 212 in a list at x 100 gives 120, 215. A row
        // missing from the description is waited for, not scrolled to.
        if (auto list = shown(name))
            for (const Json& row : (*list)["rows"])
                if (row[0].get<int>() == n) {
                    y = row[1].get<int>() + 3;
                    x = (*list)["screen"][0].get<int>() + 20;
                }
        return y.has_value();
    });
    if (!y)
        return false;
    clickAt(x, *y);
    return true;
}

void E2eProgram::type(const std::string& text) const {
    // The -- ends the options, so text that starts with a dash is typed and not read as one.
    run({"xdotool", "type", "--delay", "20", "--", text});
}

bool E2eProgram::typeInto(const std::string& field, const std::string& text) {
    const auto holds = [&](const Json&) {
        auto f = shown(field);
        return f && f->value("text", "") == text;
    };
    // Up to three attempts, each given 3 s for the field to hold exactly the text. A field that
    // never shows ends it at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickShown(field))
            return false;
        // Clears what an earlier attempt or the program left, or the new text would be added to
        // it.
        key("ctrl+a BackSpace");
        type(text);
        if (waitFor(holds, 3000))
            return true;
    }
    return false;
}

void E2eProgram::key(const std::string& keys) const {
    // No window is named, so the keys go wherever the keyboard focus is.
    run(with_words({"xdotool", "key", "--delay", "30"}, keys));
}

std::vector<std::string> E2eProgram::shownBoxes() const {
    std::vector<std::string> out;
    for (const Json& e : windows())
        if (e.value("shown", false) && e.contains("message"))
            out.push_back(e.value("caption", "") + ": " + e["message"].get<std::string>());
    return out;
}

std::optional<std::string> E2eProgram::waitBox(const std::string& caption, int timeoutMs) {
    // Stays empty on a timeout, which differs from a box found with an empty message.
    std::optional<std::string> text;
    waitFor(
        [&](const Json& ws) {
            auto box = findWindow(ws, [&](const Json& e) {
                return e.value("shown", false) && e.contains("message") &&
                       e.value("caption", "") == caption;
            });
            if (box)
                text = (*box)["message"].get<std::string>();
            return box.has_value();
        },
        timeoutMs);
    return text;
}

bool E2eProgram::answerBox(const std::string& caption, const std::string& keys) {
    if (!waitBox(caption))
        return false;
    // The anchors keep a longer title from matching. The caption is read as a regular expression,
    // so special characters in it act as such.
    std::istringstream ids(
        run({"xdotool", "search", "--onlyvisible", "--name", "^" + caption + "$"}));
    std::string id;
    ids >> id;
    if (id.empty())
        return false;
    focusAndKey(id, keys);
    // Success means the box is gone, not just that keys were sent. If two boxes share the caption,
    // neither may be shown any more.
    return waitFor([&](const Json& ws) {
        return !findWindow(ws, [&](const Json& e) {
                    return e.value("shown", false) && e.value("caption", "") == caption;
                }).has_value();
    });
}

bool E2eProgram::answerWindow(const std::string& title, const std::string& keys) {
    std::string id;
    // This asks the X server and ignores the program's description, so it also finds windows the
    // description does not list. In a title such as "Save VORA_SERVER_INFO to ..." the dots match
    // any character, themselves included.
    waitFor([&](const Json&) {
        std::istringstream ids(
            run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}));
        ids >> id;
        return !id.empty();
    });
    if (id.empty())
        return false;
    // A short pause between the window's appearance and the first key. Unlike answerBox(), this
    // does not wait for the window to go away.
    nap();
    focusAndKey(id, keys);
    return true;
}

std::string E2eProgram::screenshot(const std::string& name) const {
    const std::string path = e2eArtifactsDir() + "/" + name + ".png";
    const std::string id = mainWindowId(static_cast<pid_t>(process.pid));
    // Without a main window the whole screen is captured, which still shows what was there when a
    // test failed.
    run({"import", "-window", id.empty() ? std::string("root") : id, path});
    return path;
}
