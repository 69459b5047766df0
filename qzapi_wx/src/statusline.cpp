/*
 * Writes status bar texts and produces the clock and power texts shown there. Setup turns two
 * configuration flags into the frame's indicators mask, and qzUpdateIndicators uses the same mask
 * to choose fields, so the two must agree on the layout. Power data goes from the system into a
 * qzPowerStatus and from there into text, with -1 standing for unknown along the way.
 */
#include "qzapi_wx/src/statusline.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/frame.h"

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/statusbr.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Shared by the whole process and cleared by the first frame that has an indicator switched on;
// frames set up before that with none chosen leave it set.
bool firstIndicatorFrame = true;

std::string firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    // A file that is missing or unreadable gives an empty string, which callers treat as no value.
    std::getline(in, line);
    return line;
}

int intOf(const std::string& s, int fallback) {
    try {
        // stoi throws when there is no leading number or it is out of range; both end in the
        // fallback.
        return s.empty() ? fallback : std::stoi(s);
    } catch (...) {
        return fallback;
    }
}

void setStatus(wxStatusBar* bar, const std::string& text, int field) {
    // The field test matters for frames that have an indicators mask but only field 0: their
    // indicator texts are dropped here.
    if (bar != nullptr && bar->IsEnabled() && field < bar->GetFieldsCount())
        bar->SetStatusText(wxString::FromUTF8(text), field);
}

bool readFlag(const char* key) {
    const qzwxApp* app = qzGetApp();
    if (app == nullptr || app->configStore == nullptr)
        return false;
    bool value = false;
    app->configStore->Read(wxString("/VerURA/SysMisc/") + key, &value, false);
    return value;
}

} // namespace

void qzShowStatusText(const std::string& text) {
    auto* frame = wxTheApp != nullptr ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    if (frame != nullptr)
        setStatus(frame->GetStatusBar(), text, 0);
}

void qzShowDialogStatusText(wxDialog* dialog, const std::string& text) {
    // Looks at direct children only and stops at the first status bar, even if that one is
    // disabled.
    for (wxWindow* child : dialog->GetChildren())
        if (auto* bar = dynamic_cast<wxStatusBar*>(child))
            return setStatus(bar, text, 0);
}

qzPowerStatus qzReadPowerStatus(const std::string& root) {
    qzPowerStatus status;
    bool mainsSeen = false, mainsOnline = false, batteryDischarging = false;
    std::error_code ec;
    // With ec, a root that cannot be opened gives an empty loop instead of an exception, and both
    // values stay -1.
    for (const fs::directory_entry& supply : fs::directory_iterator(root, ec)) {
        const std::string type = firstLine(supply.path() / "type");
        if (type == "Mains") {
            mainsSeen = true;
            mainsOnline = mainsOnline || firstLine(supply.path() / "online") == "1";
        } else if (type == "Battery" && status.charge < 0) {
            // The first battery with a readable capacity is used; one without leaves charge at -1,
            // so the next battery is tried.
            status.charge = intOf(firstLine(supply.path() / "capacity"), -1);
            batteryDischarging = firstLine(supply.path() / "status") == "Discharging";
        }
    }
    if (mainsOnline)
        status.line = 1;
    else if (batteryDischarging || (mainsSeen && status.charge >= 0))
        status.line = 0;
    return status;
}

std::string qzPowerText(const qzPowerStatus& s) {
    // A known line without a charge, such as mains with no battery, falls through to "Unknown".
    if (s.line == 0 && s.charge >= 0)
        return "Battery " + std::to_string(s.charge) + "%";
    if (s.line == 1 && s.charge >= 0 && s.charge < 100)
        return "AC " + std::to_string(s.charge) + "%";
    if (s.line == 1 && s.charge == 100)
        return "AC Full";
    return "Unknown";
}

#ifdef __WXMSW__
qzPowerStatus qzSystemPowerStatus() {
    SYSTEM_POWER_STATUS s;
    if (!GetSystemPowerStatus(&s))
        return {};
    // Readings outside the valid ranges become -1.
    return {s.ACLineStatus <= 1 ? s.ACLineStatus : -1,
            s.BatteryLifePercent <= 100 ? s.BatteryLifePercent : -1};
}
#else
qzPowerStatus qzSystemPowerStatus() {
    return qzReadPowerStatus("/sys/class/power_supply");
}
#endif

std::string qzClockText() {
    return wxDateTime::Now().Format("%H:%M:%S").ToStdString();
}

void qzSetUpStatusLine(qzwxFrame* frame) {
    frame->statusLine = frame->CreateStatusBar(1, wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE,
                                               wxID_ANY, "status_line");
    // Bit 1 is the clock and bit 2 is power, so 3 means both.
    frame->indicators = (readFlag("ClockOn") ? 1 : 0) | (readFlag("PowerOn") ? 2 : 0);
    if (!firstIndicatorFrame || frame->indicators == 0)
        return;
    firstIndicatorFrame = false;
    const int count = frame->indicators == 3 ? 2 : 1;
    const int widths[3] = {-1, 80, 80};
    // Only as many widths as fields are read: one indicator gives {-1, 80}, two give all three.
    // The -1 lets the help text take the remaining room.
    frame->statusLine->SetFieldsCount(std::max(1 + count, 2), widths);
    frame->clockTimer = std::make_unique<wxTimer>(frame, qzClockTimerId);
    frame->clockTimer->Start(1000);
}

void qzUpdateIndicators(qzwxFrame* frame) {
    const std::string time = qzClockText();
    wxStatusBar* bar = frame->statusLine;
    // The clock uses field 1 when alone and moves to field 2 when power is shown too.
    if (frame->indicators == 1) {
        setStatus(bar, time, 1);
    } else {
        setStatus(bar, qzPowerText(qzSystemPowerStatus()), 1);
        if (frame->indicators == 3)
            setStatus(bar, time, 2);
    }
}
