// The status line of frames made with a status line: help texts in field 0, and the clock
// and power indicators chosen under /VerURA/SysMisc.
#pragma once

#include <string>

class qzwxFrame;
class wxDialog;

// Field 0 of the application top window's status line, when it has one that is enabled.
void qzShowStatusText(const std::string& text);
// The status line of a modal dialog, when it has one.
void qzShowDialogStatusText(wxDialog* dialog, const std::string& text);

// The system's power status: line 0 battery, 1 mains, -1 unknown; charge in percent or -1.
struct qzPowerStatus {
    int line = -1;
    int charge = -1;
};

// Reads the power supplies under root (on Linux /sys/class/power_supply).
qzPowerStatus qzReadPowerStatus(const std::string& root);
// This machine's power status: Windows' own on Windows, else that of /sys/class/power_supply.
qzPowerStatus qzSystemPowerStatus();
// "Battery 57%", "AC 80%", "AC Full" or "Unknown".
std::string qzPowerText(const qzPowerStatus& status);
// "%02d:%02d:%02d" of the local time.
std::string qzClockText();

// Gives frame its status line, and to the first such frame of the process the indicators
// with their one-second clock timer.
void qzSetUpStatusLine(qzwxFrame* frame);
// Shows the current time and power texts in the indicator fields.
void qzUpdateIndicators(qzwxFrame* frame);

constexpr int qzClockTimerId = 12210;
