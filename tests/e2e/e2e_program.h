// The built program run as a user runs it: its own process on a display of its own, driven
// with real input events (xdotool) and watched through the description of its windows that
// it keeps in a file (VORA_WIDGET_MAP), with screenshots kept as test artifacts.
#pragma once

#include "platform/run_program.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using Json = nlohmann::json;

struct E2eProgram {
    std::string home;    // private HOME and XDG folders
    std::string mapPath; // the window description the program keeps
    ProgramChild process;
    int exitStatus = -1; // once it ended

    // Starts the program with these extra NAME=value settings; false when no window shows.
    bool start(const std::string& program, const std::vector<std::string>& env);
    // Starts it without waiting for a window; false when it could not be started.
    bool launch(const std::string& program, const std::vector<std::string>& env);
    // The main window is shown.
    bool mainShown() const;
    // The largest resident set the running program has had, in kB (/proc); 0 when unknown.
    long peakRssKb() const;
    // Closes the main window and waits for the end; the exit status, or -1 (once ended, the
    // status it ended with).
    int stop();
    // Waits at most timeoutMs for the program to end by itself; its exit status, or -1 when it
    // was killed or still runs.
    int waitEnd(int timeoutMs = 15000);
    ~E2eProgram();

    // The last description, an empty array before the first.
    Json windows() const;
    // The first shown window of this name (qz name, or wx name when it has none).
    std::optional<Json> shown(const std::string& name) const;
    // Waits until cond holds on a fresh description, at most timeoutMs.
    bool waitFor(const std::function<bool(const Json& windows)>& cond, int timeoutMs = 15000);
    bool waitShown(const std::string& name, int timeoutMs = 15000);

    // Input as a user gives it.
    void click(const Json& window) const;
    void clickAt(int x, int y) const;
    bool clickShown(const std::string& name);
    // Clicks the tab with this label of the notebook `notebook`.
    bool clickTab(const std::string& notebook, const std::string& label);
    // Clicks the shown button with this text.
    bool clickButton(const std::string& label);
    // Clicks row n (1-based) of the shown list `name`.
    bool clickListRow(const std::string& name, int n);
    void type(const std::string& text) const;
    // Clicks the shown text field and types text until the field holds exactly it (keys typed
    // before the field has the focus are lost on a busy machine).
    bool typeInto(const std::string& field, const std::string& text);
    void key(const std::string& keys) const;

    // The message boxes shown now, as "caption: message".
    std::vector<std::string> shownBoxes() const;
    // Message boxes: waits for one with this caption; its text, or nothing in time.
    std::optional<std::string> waitBox(const std::string& caption, int timeoutMs = 15000);
    // Answers the shown box with this caption by pressing keys in it ("Return": its default).
    bool answerBox(const std::string& caption, const std::string& keys = "Return");

    // Any other window with this exact title (a chooser): waits for it and presses keys in it.
    bool answerWindow(const std::string& title, const std::string& keys);

    // A PNG of the main window in the test artifacts folder; its path.
    std::string screenshot(const std::string& name) const;
};

// The items of a list window as strings.
std::vector<std::string> e2eItems(const Json& list);
// Where artifacts go: VORA_E2E_ARTIFACTS, else e2e-artifacts in the working directory.
std::string e2eArtifactsDir();
