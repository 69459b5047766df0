/*
 * Connects the form's list and buttons to the installer's work. The three button handlers take a
 * fresh InstallerState from the application's shared state and the list's present lines, then call
 * the overload of the same name that does the work. The list handler writes a changed mark back
 * into the list, which is how a later button press sees it.
 */
#include "app/installer/installer_handlers.h"

#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "app/installer/installer_extract.h"
#include "app/installer/installer_install.h"
#include "app/installer/installer_upgrade.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// The list's items as the list holds them now: the list is the one record of the marks.
std::vector<ArchiveListItem> ListItems(const SimpleWidget* list) {
    std::vector<ArchiveListItem> items;
    if (!list)
        return items;
    for (const SimpleItem& item : list->items)
        items.push_back({item.value.value_or(""), item.label});
    return items;
}

std::optional<std::string> TypedText(SimpleWidget* input) {
    if (!input || !input->GetText)
        return std::nullopt;
    return input->GetText(input);
}

// A toggle that is absent, or not yet a widget, counts as off.
bool IsOn(SimpleWidget* toggle) {
    return toggle && toggle->GetState && toggle->GetState(toggle) == 1;
}

// Reads up to the terminating zero: {3, 5, 0} gives 3 and 5, and a null pointer gives an empty
// vector.
std::vector<int> ItemNumbers(const int* numbers) {
    std::vector<int> v;
    for (const int* n = numbers; n && *n; ++n)
        v.push_back(*n);
    return v;
}

} // namespace

// The table and archive are borrowed pointers. service_name is not set here and keeps the default
// of InstallerState.
InstallerState InstallerStateFromForm() {
    const AppState& app = TheAppState();
    InstallerState state;
    state.table = app.archiveTable;
    state.archive = app.archiveFile;
    state.display = ListItems(app.archiveDisplay);
    return state;
}

void ToggleArchiveEntry(SimpleWidget* list, const int* /*deselected*/, const int* selected) {
    std::vector<ArchiveListItem> items = ListItems(list);
    // The result is a line number counted from 1, hence items[n - 1] below; 0 means that no line
    // changed.
    const int n = ToggleArchiveEntry(items, ItemNumbers(selected));
    if (n == 0)
        return;
    // Replaced with its key, so the line still names its member.
    if (list->ReplaceItem)
        list->ReplaceItem(list, n, ArchiveItemSource(items[n - 1]).c_str());
    if (list->SelectItem)
        list->SelectItem(list, n, 0);
}

void ExtractToDirectory(SimpleWidget* button) {
    ExtractToDirectory(InstallerStateFromForm(), FormDialogs(button),
                       TypedText(TheAppState().extractDirInput));
}

void InstallNewCopy(SimpleWidget* button) {
    const AppState& app = TheAppState();
    // The two flags are both bool, so swapping them would still compile: the license flag comes
    // first.
    InstallNewCopy(InstallerStateFromForm(), FormDialogs(button), TypedText(app.installDirInput),
                   IsOn(app.copyLicenseToggle), IsOn(app.reregisterToggle));
}

void UpgradeInstallation(SimpleWidget* button) {
    UpgradeInstallation(InstallerStateFromForm(), FormDialogs(button),
                        IsOn(TheAppState().upgradeRestartToggle));
}
