// The toolkit's application object and the process-wide state every interface function checks.
#pragma once

#include "qzapi_wx/src/types.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/event.h>
#include <wx/font.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int qzEventTableSize = 50;

// One application-wide raw event handler; window null means every window.
struct qzEventFilter {
    wxWindow* window = nullptr;
    int xEventType = 0;
    int (*function)(qzHandle widget, qzCallbackRecord* record) = nullptr;
};

// The event-wait dispatch table: a wx event type, its X type and the function for that type.
struct qzHandlerEntry {
    wxEventType type = wxEVT_NULL;
    int xEventType = 0;
    int (*function)(qzCallbackRecord* record) = nullptr;
};

// An application-wide key handler for X type 2 (key press) or 3 (key release).
struct qzKeyHandler {
    int xEventType = 0;
    qzCallbackFn function = nullptr;
};

// One per process. Programs derive from it and supply BuildMainForm (and EarlyInit if needed).
class qzwxApp : public wxApp {
  public:
    ~qzwxApp() override;
    bool OnInit() override;
    int OnExit() override;
    void OnUnhandledException() override;
    // Application-wide hooks (appevents.cpp).
    int FilterEvent(wxEvent& event) override;
    bool ProcessEvent(wxEvent& event) override;

    // The program's main form; null makes OnInit fail and the program end.
    virtual qzHandle BuildMainForm(qzHandle parent) = 0;
    // Runs after the metrics are measured and before font 1 is defined.
    virtual void EarlyInit() {}

    qzHandle mainWidget = nullptr;
    int focusMode = 2; // 1: the widget under the pointer takes the focus
    qzCallbackRecord eventRecord;
    std::vector<qzEventFilter> eventFilters;
    std::unique_ptr<wxEvent> caughtEvent;
    wxWindow* grabWindow = nullptr;
    FILE* logFile = nullptr;
    bool eventWaitGrab = false, waitingForEvent = false, exiting = false,
         toolTipsEverywhere = false, spareFlag = false;
    int selectedTypeCount = 0, handlerTypeCount = 0, keyHandlerCount = 0;
    std::array<int, qzEventTableSize> passCounters{};
    std::array<wxEventType, qzEventTableSize> selectedTypes{};
    std::array<qzHandlerEntry, qzEventTableSize> handlerTypes{};
    std::vector<qzKeyHandler> keyHandlers;
    std::unique_ptr<wxConfigBase> configStore;
    std::unique_ptr<std::uint32_t> qzToolkitState; // bit 0: suspended
    wxFont defaultFont;                            // wxNullFont: none
    wxEventType noKeyMarker = wxEVT_NULL;
    void (*idleHandler)(void* data) = nullptr;
    void (*clientMessageHandler)(qzCallbackRecord* record) = nullptr;

    // The argument vector as the platform passed it; kept as C strings for qzGetArgv.
    std::vector<std::string> argvCopy;
    std::vector<char*> argvPointers;
};

// The process-wide application pointer, set first thing by OnInit; null before and after.
qzwxApp* qzGetApp();

// False when there is no application, no state, or the suspended bit is set.
bool qzToolkitActive();

// The guard every interface function runs: toolkit active and handle not null.
inline bool qzGuard(const void* handle) {
    return qzToolkitActive() && handle != nullptr;
}

void qzSetSuspended(bool on);

// True once OnExit has begun (or when there is no active toolkit): nothing new is made or read.
bool qzApplicationClosing();

// The command line, entry 0 the program's path; null-terminated.
char** qzGetArgv();
