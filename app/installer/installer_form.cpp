#include "app/installer/installer_form.h"

#include "admin/installer/installer_extract.h"
#include "admin/installer/installer_install.h"
#include "admin/installer/installer_list.h"
#include "admin/installer/installer_sections.h"
#include "admin/installer/installer_upgrade.h"
#include "app/app_state.h"
#include "app/form_dialogs.h"
#include "builder/form_builder.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// Label arguments: three spaces indent a button by 30 pixels; none puts it right beside.
const char kIndent[] = "   ";
const char kNoLabel[] = "";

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

std::vector<int> ItemNumbers(const int* numbers) {
    std::vector<int> v;
    for (const int* n = numbers; n && *n; ++n)
        v.push_back(*n);
    return v;
}

// The installer's state as the form holds it: the payload, and the marks as the list shows them.
InstallerState StateFromForm() {
    const AppState& app = TheAppState();
    InstallerState state;
    state.table = app.archiveTable;
    state.archive = app.archiveFile;
    state.display = ListItems(app.archiveDisplay);
    return state;
}

// The archive list's selection: flips the mark of the first selected line and deselects it.
void OnArchiveSelect(SimpleWidget* list, const int* /*deselected*/, const int* selected) {
    std::vector<ArchiveListItem> items = ListItems(list);
    const int n = ToggleArchiveEntry(items, ItemNumbers(selected));
    if (n == 0)
        return;
    // Replaced with its key, so the line still names its member.
    if (list->ReplaceItem)
        list->ReplaceItem(list, n, ArchiveItemSource(items[n - 1]).c_str());
    if (list->SelectItem)
        list->SelectItem(list, n, 0);
}

void OnExtract(SimpleWidget* button) {
    ExtractToDirectory(StateFromForm(), FormDialogs(button),
                       TypedText(TheAppState().extractDirInput));
}

void OnInstall(SimpleWidget* button) {
    const AppState& app = TheAppState();
    InstallNewCopy(StateFromForm(), FormDialogs(button), TypedText(app.installDirInput),
                   IsOn(app.copyLicenseToggle), IsOn(app.reregisterToggle));
}

void OnUpgrade(SimpleWidget* button) {
    UpgradeInstallation(StateFromForm(), FormDialogs(button),
                        IsOn(TheAppState().upgradeRestartToggle));
}

// A full widget stack gives no record; the builder has said so already.
void OnPress(SimpleWidget* button, void (*handler)(SimpleWidget*)) {
    if (button)
        button->OnActivate = handler;
}

void BuildArchiveList(AppState& app) {
    std::vector<std::string> sources;
    for (const ArchiveListItem& item : ArchiveDisplayItems(app.archiveTable))
        sources.push_back(ArchiveItemSource(item));
    std::vector<const char*> items;
    for (const std::string& s : sources)
        items.push_back(s.c_str());
    app.archiveDisplay = SimpleScrolledMultiList("archive_display_list", "ARCHIVE CONTENTS   ", 70,
                                                 15, items.data(), static_cast<int>(items.size()));
    if (app.archiveDisplay)
        app.archiveDisplay->OnSelect = OnArchiveSelect;
}

void BuildExtractSection(AppState& app) {
    SimpleLabel("archive_extract_head", "EXTRACT SELECTED FILES");
    BeginSimpleTable("archive_extract_table", 3);
    OnPress(SimpleButton("archive_extract", kIndent, "Extract"), OnExtract);
    app.extractDirInput = SimpleTextInput("archive_extract_dir", "Files into", 30);
    SimpleWidget* browse = SimpleButton("archive_extract_browse", kNoLabel, "Browse");
    SimpleBrowseDirectory(app.extractDirInput, browse, "Choose Location for Extracted Files", ".");
    EndSimpleTable();
}

// Only for an installed service; the restart toggle only while it runs.
void BuildUpgradeSection(AppState& app, const InstallerSections& sections) {
    SimpleLabel("archive_install_head1", "UPGRADE EXISTING INSTALLTION");
    BeginSimpleTable("archive_upgrade_table", 2);
    OnPress(SimpleButton("archive_upgrade", kIndent, "Upgrade"), OnUpgrade);
    SimpleLabel("archive_label1", sections.installation_dir.c_str());
    if (sections.restart_toggle) {
        SimpleEmptyCell();
        app.upgradeRestartToggle = SimpleToggle("archive_upgrade_restart", kNoLabel,
                                                "Stop, upgrade and restart the current server.");
    }
    EndSimpleTable();
}

// A row of the three-column installation table with the toggle in the middle.
SimpleWidget* ToggleRow(const char* name, const char* text) {
    SimpleEmptyCell();
    SimpleWidget* toggle = SimpleToggle(name, kNoLabel, text);
    SimpleEmptyCell();
    return toggle;
}

void BuildInstallSection(AppState& app, const InstallerSections& sections) {
    SimpleLabel("archive_install_head2", "CREATE A NEW INSTALLATION");
    BeginSimpleTable("archive_install_table", 3);
    OnPress(SimpleButton("archive_install", kIndent, "Install"), OnInstall);
    app.installDirInput = SimpleTextInput("archive_install_dir", "In", 30);
    SimpleWidget* browse = SimpleButton("archive_install_browse", kNoLabel, "Browse");
    SimpleBrowseDirectory(app.installDirInput, browse, "Choose an Installation Directory", ".");
    if (sections.reregister_toggle)
        app.reregisterToggle =
            ToggleRow("archive_install_reregister", "Point service definition to new location");
    if (sections.copy_license_toggle)
        app.copyLicenseToggle =
            ToggleRow("archive_install_copylic", "Copy existing license file to new location");
    EndSimpleTable();
}

} // namespace

void BuildInstallerForm() {
    AppState& app = TheAppState();
    app.upgradeRestartToggle = nullptr;
    app.reregisterToggle = nullptr;
    app.copyLicenseToggle = nullptr;
    // Decided once: the form is not revised when the service changes later.
    const InstallerSections sections = DecideInstallerSections();

    BeginSimpleTable("archive_table", 1);
    SimpleContainerMargins(10, 10);
    BuildArchiveList(app);
    BuildExtractSection(app);
    SimpleSeparator(5);
    if (sections.upgrade)
        BuildUpgradeSection(app, sections);
    SimpleSeparator(5);
    BuildInstallSection(app, sections);
    EndSimpleTable();
}
