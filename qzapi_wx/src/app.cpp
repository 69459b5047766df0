/*
 * Starts and ends the application object and answers whether the toolkit may be used. OnInit
 * publishes the object, prepares configuration, metrics and fonts in a fixed order and then asks
 * the program for its main form; OnExit releases what was set up. qzToolkitActive reads the state
 * word that OnInit makes and OnExit drops, so calls guarded by it do nothing before, after or
 * while suspended.
 */
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/test_hooks.h"

#include "qzapi_wx/src/accessible.h"
#include "qzapi_wx/src/apilog.h"
#include "qzapi_wx/src/arrows.h"
#include "qzapi_wx/src/fonts.h"
#include "qzapi_wx/src/input_seat.h"
#include "qzapi_wx/src/metrics.h"
#include "qzapi_wx/src/preferences.h"
#include "qzapi_wx/src/timers.h"
#include "qzapi_wx/src/user_locale.h"
#include "qzapi_wx/src/widget.h"

#include <wx/image.h>
#include <wx/msgdlg.h>

namespace {

qzwxApp* theApp = nullptr;

void resetState(qzwxApp& app) {
    app.mainWidget = nullptr;
    app.focusMode = 2;
    app.defaultFont = wxNullFont;
    app.eventWaitGrab = app.waitingForEvent = app.exiting = false;
    app.toolTipsEverywhere = app.spareFlag = false;
    app.selectedTypes.fill(wxEVT_NULL);
    app.handlerTypes.fill(qzHandlerEntry{});
    app.selectedTypeCount = app.handlerTypeCount = app.keyHandlerCount = 0;
    app.noKeyMarker = wxEVT_NULL;
    app.caughtEvent.reset();
    app.grabWindow = nullptr;
    app.keyHandlers.clear();
    app.idleHandler = nullptr;
    app.clientMessageHandler = nullptr;
}

void copyArgv(qzwxApp& app) {
    app.argvCopy.clear();
    for (int i = 0; i < app.argc; ++i)
        app.argvCopy.emplace_back(app.argv[i].utf8_str().data());
    // Pointers are taken only once argvCopy is complete: growing it can move the strings and leave
    // earlier pointers dangling.
    app.argvPointers.clear();
    for (std::string& s : app.argvCopy)
        app.argvPointers.push_back(s.data());
    app.argvPointers.push_back(nullptr);
}

} // namespace

bool qzwxApp::OnInit() {
    resetState(*this);
    theApp = this;
    copyArgv(*this);
    qzUseUserLanguage();
    qzInitAccessibility();
    configStore = qzCreateConfigStore();
    // Bit 0 is clear in 2, so qzToolkitActive is true from here on.
    qzToolkitState = std::make_unique<std::uint32_t>(2);
    qzInitPreferences(configStore.get());
    qzMeasureMetrics();
    // The measuring window is deleted on idle; it must be gone before the first form.
    ProcessIdle();
    EarlyInit();
    qzDefineFont(1, "family=SWISS,pointsize=8,weight=LIGHT");
    wxInitAllImageHandlers();
    // Started first so that boxes shown while the form is built are seen too.
    qzStartWidgetMapFromEnvironment();
    mainWidget = BuildMainForm(nullptr);
    if (mainWidget == nullptr)
        return false;
    SetTopWindow(mainWidget->window);
    return true;
}

int qzwxApp::OnExit() {
    // Set before anything is released, so that qzApplicationClosing is already true during the
    // clean-up below.
    exiting = true;
    qzReleaseArrowBitmaps();
    qzStopWidgetMap();
    eventFilters.clear();
    qzCancelTimeouts();
    qzDeleteDeferred();
    qzEndInterfaceLog();
    // From here on qzToolkitActive is false; clean-up that relies on that guard has to come above
    // this line.
    qzToolkitState.reset();
    qzForgetMeasuringContext();
    qzReleaseFonts();
    // wx deletes the process-wide configuration at clean-up; the store is ours.
    if (wxConfigBase::Get(false) == configStore.get())
        wxConfigBase::Set(nullptr);
    configStore.reset();
    return wxApp::OnExit();
}

void qzwxApp::OnUnhandledException() {
    if (qzCanRunModal())
        wxMessageBox("Please let VORA know about this problem", "Fatal", wxOK | wxICON_ERROR);
    else
        qzReportUnshownBox("Fatal", "Please let VORA know about this problem");
}

qzwxApp::~qzwxApp() {
    // Leaves qzGetApp with null instead of a dangling pointer, and does not touch the pointer if
    // it names another object.
    if (theApp == this)
        theApp = nullptr;
}

qzwxApp* qzGetApp() {
    return theApp;
}

bool qzToolkitActive() {
    return theApp != nullptr && theApp->qzToolkitState != nullptr &&
           (*theApp->qzToolkitState & 1u) == 0;
}

// True while suspended as well, since it rests on qzToolkitActive.
bool qzApplicationClosing() {
    return !qzToolkitActive() || theApp->exiting;
}

void qzSetSuspended(bool on) {
    if (theApp == nullptr || theApp->qzToolkitState == nullptr)
        return;
    // Changes bit 0 alone: a state of 2 becomes 3 when suspended and 2 again afterwards.
    if (on)
        *theApp->qzToolkitState |= 1u;
    else
        *theApp->qzToolkitState &= ~1u;
}

char** qzGetArgv() {
    if (!qzToolkitActive())
        return nullptr;
    // Points into the application's own copies, so the result must not be used after the
    // application object is gone.
    return theApp->argvPointers.data();
}
