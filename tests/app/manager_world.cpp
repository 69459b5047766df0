/*
 * Sets up the servers and environment that the manager's tests run against, and gives them helpers
 * to drive the form and read it back. A static initializer hands buildWorldThenForm to the test
 * harness; when called, it starts the servers, sets the variables that name them and only then
 * builds the main form. The servers live in the one object World() returns, and the helpers work
 * on the form through TheAppState() or a widget passed in. Page and item numbers count from 1 here
 * and are lowered by one for wxWidgets.
 */
#include "manager_world.h"
#include "platform/environment.h"

#include "app/main_form.h"
#include "tests/support/gui/gui_harness.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The chosen server's answer, one record a line with its kind in front. The second INFO line
// carries the member's port, and one vendor name is 40 letters long.
std::string serverData(const ManagerWorld& w) {
    return "HOST: 127.0.0.1\n"
           "INFO: chosen server\n"
           "INFO: SERVER 2: " +
           w.text(w.member) +
           "\n"
           "SUMMARY: Product  Licenses\n"
           "SUMMARY: cad      10\n"
           "VENDOR: tessaly | Northwind | t.lic\n"
           "PRODUCT: tessaly | cad | 31-dec-2026 | CAD modeller\n"
           "DETAIL: tessaly | cad | Licenses: 10 floating\n"
           "DETAIL: tessaly | cad | Version: 2025.1\n"
           "VENDOR: " +
           std::string(40, 'v') +
           " | Long | l.lic\n"
           "PRODUCT: " +
           std::string(40, 'v') +
           " | mesh | permanent | Mesher\n"
           "DETAIL: " +
           std::string(40, 'v') +
           " | mesh | Licenses: 2 floating\n"
           "RUN: someone | ws-other | 4312 | cad | Mon Jan  5 09:07\n";
}

// The servers start before the form, as they would already run when the program starts.
qzHandle buildWorldThenForm(qzHandle parent) {
    ManagerWorld& w = World();
    const std::string home = qzTestHome();
    platform_set_env("VORA_JOB_END_KEY", kTestJobEndKey, true);
    platform_set_env("VORA_FILE", (home + "/no_vora_file").c_str(), true);
    // Succeeds as well when the directory already exists.
    std::filesystem::create_directories(home + "/security");
    platform_set_env("VORA_SECURITY_DIR", (home + "/security").c_str(), true);
    // This port belongs to a server that is not started here, so "localhost" gets no answer.
    platform_set_env("VORA_LICENSE_SERVER_PORT", std::to_string(w.refusing.port).c_str(), true);
    // The operands run from left to right, so the member is started before serverData reads its
    // port. The first failure skips the remaining starts and no form is built.
    if (!w.member.start("HOST: 127.0.0.1\nINFO: member server\n", {}, kTestJobEndKey) ||
        !w.silent.start("HOST: 127.0.0.1\n", {}, kTestJobEndKey) ||
        !w.chosen.start(serverData(w), {}, kTestJobEndKey))
        return nullptr;
    // Has to be set before the form is built, whose server lists offer this server as item 2.
    platform_set_env("VORA_LICENSE_SERVER", w.text(w.chosen).c_str(), true);
    return BuildMainForm(parent);
}

// The comma expression stores the hook while statics are initialized, before any test runs; the
// value true only gives the constant something to hold.
const bool useWorld = (qzTestMainForm = buildWorldThenForm, true);

} // namespace

std::string ManagerWorld::text(const RavoduProcess& server) const {
    return std::to_string(server.port) + "@127.0.0.1";
}

ManagerWorld& World() {
    // Built on the first call, so it is ready even for callers that run during static
    // initialization.
    static ManagerWorld world;
    (void)useWorld;
    return world;
}

#include "app/app_state.h"
#include "qzapi_wx/src/widget.h"

#include <wx/listbox.h>
#include <wx/notebook.h>

// Reads the widget's own items, not the native list box.
std::vector<std::string> Shown(const SimpleWidget* list) {
    std::vector<std::string> texts;
    for (const SimpleItem& item : list->items)
        texts.push_back(item.label);
    return texts;
}

std::vector<std::string> BoxesDuring(const std::function<void()>& action) {
    // Drops boxes from earlier steps, so the result holds only those recorded before the action
    // returned.
    qzClearTestBoxes();
    action();
    std::vector<std::string> boxes;
    for (const qzTestBox& box : qzTestBoxes())
        boxes.push_back(box.title + ": " + box.text);
    return boxes;
}

void SpecifyServer(const std::string& text) {
    AppState& app = TheAppState();
    // Any page other than 1 counts as the vendor page.
    const bool vora = app.notebook->GetPage(app.notebook) == 1;
    SimpleWidget* menu = vora ? app.voraServerList : app.vendorServerList;
    SimpleWidget* input = vora ? app.voraServerText : app.vendorServerText;
    // Items count from 1, so the size is the number of the last item, the one for a typed server.
    menu->SetSelection(menu, static_cast<int>(menu->items.size()));
    input->SetText(input, text.c_str());
}

void ResetServerChoice() {
    AppState& app = TheAppState();
    // Turned first, because a page change can carry the other page's choice and text over the
    // values set below.
    app.notebook->SetPage(app.notebook, 1);
    for (SimpleWidget* menu : {app.voraServerList, app.vendorServerList})
        menu->SetSelection(menu, 2);
    app.voraServerText->SetText(app.voraServerText, "");
    app.vendorServerText->SetText(app.vendorServerText, "");
}

void TurnToPage(int page) {
    SimpleWidget* nb = TheAppState().notebook;
    auto* book = dynamic_cast<wxNotebook*>(nb->native->window);
    // On failure this leaves only the helper; the calling test goes on.
    ASSERT_NE(book, nullptr);
    // Page 3 is index 2 in wxNotebook. SetSelection also sends the page change events, which
    // ChangeSelection would not.
    book->SetSelection(static_cast<size_t>(page - 1));
    ASSERT_TRUE(qzWaitFor([&] { return nb->GetPage(nb) == page; }));
}

// Searches depth first, beginning with the window itself, and returns null when no list box is
// found.
wxListBox* findListBox(wxWindow* w) {
    if (auto* b = dynamic_cast<wxListBox*>(w))
        return b;
    for (wxWindow* child : w->GetChildren())
        if (wxListBox* b = findListBox(child))
            return b;
    return nullptr;
}

void ClickItem(SimpleWidget* list, int n) {
    qzPumpEvents(); // a user clicks once the handler that filled the list has returned
    wxListBox* box = findListBox(list->native->window);
    ASSERT_NE(box, nullptr);
    // Moving the selection in code sends no event, so the click is built by hand below.
    box->SetSelection(n - 1);
    wxCommandEvent click(wxEVT_LISTBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(n - 1);
    // The handler runs before this returns, so the caller can check its effects at once.
    box->GetEventHandler()->ProcessEvent(click);
}

#include <wx/choice.h>

namespace {
wxChoice* findChoice(wxWindow* w) {
    if (auto* c = dynamic_cast<wxChoice*>(w))
        return c;
    for (wxWindow* child : w->GetChildren())
        if (wxChoice* c = findChoice(child))
            return c;
    return nullptr;
}
} // namespace

void ChooseItem(SimpleWidget* menu, int n) {
    wxChoice* choice = findChoice(menu->native->window);
    ASSERT_NE(choice, nullptr);
    choice->SetSelection(n - 1);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    // The event carries the index from 0, so item 2 is sent as 1.
    chosen.SetInt(n - 1);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

#include "builder/form_builder.h"

bool BuilderValuesAndBoxesLive() {
    // The probe runs once and its answer is kept, so later calls neither show another box nor
    // clear the recorded ones.
    static const bool live = [] {
        if (!SimpleGetValue("vora_server_list"))
            return false;
        // Compared by count, since boxes from earlier steps may already be recorded.
        const size_t before = qzTestBoxes().size();
        SimpleMessage("PROBE", "is a box shown", nullptr);
        const bool shown = qzTestBoxes().size() > before;
        qzClearTestBoxes();
        return shown;
    }();
    return live;
}
