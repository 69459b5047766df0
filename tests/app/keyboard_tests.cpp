// The license manager driven from the keyboard, with real key events on its display, and in
// the user's language.
#include "app/app_state.h"
#include "app/page_list.h"
#include "app/servers/server_pages.h"
#include "builder/form_builder.h"
#include "client/pattern.h"
#include "manager_world.h"
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/widget.h"

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>
#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

using Lines = std::vector<std::string>;

wxListBox* listBoxOf(SimpleWidget* list) {
    for (wxWindow* child : list->native->window->GetChildren())
        if (auto* box = dynamic_cast<wxListBox*>(child))
            return box;
    return nullptr;
}

int selections = 0;
void (*appOnSelect)(SimpleWidget*, const int*, const int*) = nullptr;

void countSelection(SimpleWidget* list, const int* deselected, const int* selected) {
    ++selections;
    appOnSelect(list, deselected, selected);
}

// Presses a key with modifiers on the display, as the user does, and lets it arrive.
void press(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator keys;
    keys.Char(key, modifiers);
    qzPumpEvents();
}

bool focusIn(wxWindow* w) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr && (focus == w || w->IsDescendant(focus));
}

TEST(Keyboard, TheFirstControlHasTheShownFocusAtStart) {
    ASSERT_BUILDER_LIVE();
    wxWindow* menu = TheAppState().voraServerList->native->window;
    ASSERT_TRUE(qzWaitFor([&] { return focusIn(menu); })) << "the server menu has no focus";
    GtkWidget* top = qzGetApp()->mainWidget->window->GetHandle();
    EXPECT_TRUE(gtk_window_get_focus_visible(GTK_WINDOW(top)));
}

// Tab into a list: no row is selected and the page's selection handler is not called (on
// page 1 a "SERVER n:" row would send a request).
TEST(Keyboard, TabbingIntoAListSelectsNothing) {
    ASSERT_BUILDER_LIVE();
    AppState& app = TheAppState();
    SimpleWidget* list = app.voraDisplay;
    ShowServerInfo(); // refilled: no row selected, no cursor row
    qzPumpEvents();
    ASSERT_FALSE(list->items.empty());
    ASSERT_EQ(list->NextSelected(list, 1), 0);
    appOnSelect = list->OnSelect;
    list->OnSelect = countSelection;
    selections = 0;
    wxListBox* box = listBoxOf(list);
    ASSERT_NE(box, nullptr);
    // "Licenses In Use" comes before the list in tab order while "Delete Item" is hidden.
    SimpleWidget* before = SimpleFind("vora_license_info");
    before->native->window->SetFocus();
    ASSERT_TRUE(qzWaitFor([&] { return focusIn(before->native->window); }));
    press(WXK_TAB);
    EXPECT_TRUE(qzWaitFor([&] { return focusIn(box); })) << "Tab did not reach the list";
    qzPumpEvents();
    EXPECT_EQ(list->NextSelected(list, 1), 0) << "focus selected a row";
    EXPECT_EQ(selections, 0) << "focus called the selection handler";
    EXPECT_EQ(box->GetSelection(), wxNOT_FOUND);
    // The user's own keys still select: Space picks the row under the cursor.
    press(WXK_SPACE);
    EXPECT_TRUE(qzWaitFor([&] { return selections == 1; })) << "Space selected nothing";
    list->OnSelect = appOnSelect;
}

int closeRequests = 0;

// Counts the frame's close requests and refuses them.
void refuseClose(qzHandle, qzWord, qzCallbackRecord* record) {
    ++closeRequests;
    if (record != nullptr && record->word[0] == qzReasonWindowClosed)
        record->word[1] = 0;
}

// Ctrl+Q and Ctrl+W ask the frame to close exactly as its close box does: the close callback
// is asked (and here refuses, so the window stays).
TEST(Keyboard, CtrlQAndCtrlWAskTheFrameToClose) {
    ASSERT_BUILDER_LIVE();
    auto* frame = dynamic_cast<qzwxFrame*>(qzGetApp()->mainWidget->window);
    ASSERT_NE(frame, nullptr);
    const qzCallbackPair kept = frame->destroyCallback;
    frame->destroyCallback = qzCallbackPair{refuseClose, 0};
    for (int key : {'Q', 'W'}) {
        closeRequests = 0;
        SimpleFind("vora_server_info")->native->window->SetFocus();
        qzPumpEvents();
        press(key, wxMOD_CONTROL);
        EXPECT_TRUE(qzWaitFor([] { return closeRequests > 0; }))
            << "Ctrl+" << static_cast<char>(key) << " did not ask to close";
        EXPECT_TRUE(frame->IsShown());
    }
    frame->destroyCallback = kept;
}

// Enter in the typed server's field presses Refresh: that server's information is shown.
TEST(Keyboard, EnterInTheTypedServerRefreshes) {
    ASSERT_BUILDER_LIVE();
    AppState& app = TheAppState();
    ClearItems(app.voraDisplay);
    SpecifyServer(World().text(World().member));
    SimpleShow("vora_server_text");
    app.voraServerText->native->window->SetFocus();
    ASSERT_TRUE(qzWaitFor([&] { return focusIn(app.voraServerText->native->window); }));
    press(WXK_RETURN);
    EXPECT_TRUE(qzWaitFor([&] { return Shown(app.voraDisplay) == Lines{"member server"}; }))
        << "Enter did not refresh";
    ResetServerChoice();
}

// The program in the user's language: GTK's own texts (its dialogs) are translated, while
// numbers and the case of letters stay those of the C locale.
struct Language {
    const char* locale;
    const char* cancel; // GTK's "_Cancel" in that language
};

class UserLanguage : public testing::TestWithParam<Language> {};

TEST_P(UserLanguage, TranslatesGtksTextsAndKeepsNumbersAndLettersAsTheyAre) {
    const Language lang = GetParam();
    const qzChildResult child = qzRunInChild(
        lang.locale,
        [&] {
            // The stand-in server says "1.22": read as a number it must still be chosen.
            EXPECT_EQ(TheAppState().voraServerList->GetSelection(TheAppState().voraServerList), 2);
            EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
            EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
            EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), lang.locale);
            EXPECT_STREQ(g_dgettext("gtk30", "_Cancel"), lang.cancel);
            // Names keep their letters: "i" is upper-cased to "I", never to the dotted "İ".
            const char* upper = pattern_substitute("istanbul", "^.*$", "\\U&");
            EXPECT_STREQ(upper, "ISTANBUL");
            if (testing::Test::HasFailure()) {
                std::fprintf(stderr, "LC_MESSAGES %s, LC_NUMERIC %s, _Cancel \"%s\"\n",
                             std::setlocale(LC_MESSAGES, nullptr),
                             std::setlocale(LC_NUMERIC, nullptr), g_dgettext("gtk30", "_Cancel"));
                std::exit(1);
            }
        },
        {std::string("LANG=") + lang.locale, "LC_ALL=", "LANGUAGE="});
    EXPECT_EQ(child.exitCode, 0) << child.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(Locales, UserLanguage,
                         testing::Values(Language{"de_DE.UTF-8", "_Abbrechen"},
                                         Language{"tr_TR.UTF-8", "_İptal Et"}),
                         [](const auto& info) {
                             return std::string(info.param.locale).substr(0, 5);
                         });

} // namespace
