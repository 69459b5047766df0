#include "app/installer/installer_form.h"

#include "app/app_state.h"
#include "app/installer/installer_handlers.h"
#include "app/installer/installer_list.h"
#include "app/installer/installer_sections.h"
#include "builder/form_builder.h"

#include <string>
#include <vector>

namespace {

// Label arguments: three spaces indent a button by 30 pixels; none puts it right beside.
const char kIndent[] = "   ";
const char kNoLabel[] = "";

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
        app.archiveDisplay->OnSelect = ToggleArchiveEntry;
}

void BuildExtractSection(AppState& app) {
    SimpleLabel("archive_extract_head", "EXTRACT SELECTED FILES");
    BeginSimpleTable("archive_extract_table", 3);
    OnPress(SimpleButton("archive_extract", kIndent, "Extract"), ExtractToDirectory);
    app.extractDirInput = SimpleTextInput("archive_extract_dir", "Files into", 30);
    SimpleWidget* browse = SimpleButton("archive_extract_browse", kNoLabel, "Browse");
    SimpleBrowseDirectory(app.extractDirInput, browse, "Choose Location for Extracted Files", ".");
    EndSimpleTable();
}

// Only for an installed service; the restart toggle only while it runs.
void BuildUpgradeSection(AppState& app, const InstallerSections& sections) {
    SimpleLabel("archive_install_head1", "UPGRADE EXISTING INSTALLTION");
    BeginSimpleTable("archive_upgrade_table", 2);
    OnPress(SimpleButton("archive_upgrade", kIndent, "Upgrade"), UpgradeInstallation);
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
    OnPress(SimpleButton("archive_install", kIndent, "Install"), InstallNewCopy);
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
