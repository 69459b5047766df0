/*
 * Drives buttons, check boxes and text fields as a user and a calling program would, and checks
 * what their callbacks receive. Most tests make a control on the fixture's form, set the native
 * control to the state a click leaves, send it the event and read the logged record from calls().
 * Values are also set and read through resources. Text handed out by qzGetText belongs to the
 * caller and goes back through qzFree.
 */
#include "qzapi_wx/src/qzwxbuttons.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/strings.h"
#include "tests/qzapi_wx/controls_fixture.h"

namespace {

TEST_F(Controls, PushButtonCallsOncePerPressAndSpringsBack) {
    qzPosition pos = at(10, 10, 100, 30);
    qzCallbackPair pair = logged(5);
    qzHandle button = qzCreateButton(form_, "Apply", &pos, &pair, nullptr);
    ASSERT_NE(nullptr, button);
    // Even a push button is a wxToggleButton underneath, so it would stay pressed if the event
    // handling did not release it.
    auto* toggle = static_cast<wxToggleButton*>(button->window);
    for (int i = 0; i < 2; ++i) {
        toggle->SetValue(true); // what the press does before it reports
        send(toggle, wxEVT_TOGGLEBUTTON, 1);
        // Releasing the button must not report again, or the count below would be more than one
        // call per press.
        EXPECT_FALSE(toggle->GetValue());
    }
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ(button, calls()[1].widget);
    EXPECT_EQ(5, calls()[1].clientData);
    EXPECT_EQ(0, calls()[1].record.word[0]);
}

TEST_F(Controls, ToggleButtonKeepsAndReportsItsState) {
    qzPosition pos = at(10, 10, 100, 30, QZ_TOGGLE_BUTTON);
    qzCallbackPair pair = logged();
    qzHandle button = qzCreateButton(form_, "Hold", &pos, &pair, nullptr);
    auto* toggle = static_cast<wxToggleButton*>(button->window);
    toggle->SetValue(true);
    send(toggle, wxEVT_TOGGLEBUTTON, 1);
    EXPECT_TRUE(toggle->GetValue());
    ASSERT_EQ(1u, calls().size());
    // A toggle button reports 2 in the first word and its new state in the second, where a push
    // button reports 0 in the first.
    EXPECT_EQ(2, calls()[0].record.word[0]);
    EXPECT_EQ(1, calls()[0].record.word[1]);
}

TEST_F(Controls, CheckBoxSetByStateThenClickedReportsZero) {
    qzPosition pos = at(10, 10, 150, 25);
    qzCallbackPair pair = logged();
    qzOptions extra{"help"};
    qzHandle check = qzCreateCheckBox(form_, "Restart", &pos, &pair, &extra);
    ASSERT_NE(nullptr, check);
    // Setting the state from the program changes the box without calling back; only the event sent
    // further down is reported.
    qzSetValue(check, QZR_STATE, 1);
    EXPECT_EQ(1, get(check, QZR_STATE));
    EXPECT_TRUE(calls().empty());
    auto* box = static_cast<wxCheckBox*>(check->window);
    box->SetValue(false); // the click
    send(box, wxEVT_CHECKBOX, 0);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(2, calls()[0].record.word[0]);
    EXPECT_EQ(0, calls()[0].record.word[1]);
    EXPECT_EQ("help", static_cast<qzWindowWidget*>(check)->helpText);
}

TEST_F(Controls, EnterReachesOnlyAFieldWithACallback) {
    qzPosition pos = at(10, 10, 200, 28);
    qzCallbackPair pair = logged();
    qzTextSpec spec{"abc", 0, 0};
    qzHandle with = qzCreateTextField(form_, "with", &pos, &pair, nullptr, &spec);
    qzHandle without = qzCreateTextField(form_, "without", &pos, nullptr, nullptr, nullptr);
    // wx sends wxEVT_TEXT_ENTER only to fields with this style. A field without a callback goes
    // without it, which leaves Enter to the window's default handling.
    EXPECT_TRUE(with->window->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_FALSE(without->window->HasFlag(wxTE_PROCESS_ENTER));
    send(with->window, wxEVT_TEXT_ENTER);
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(2, calls()[0].record.word[0]);
    char* text = qzGetText(with);
    EXPECT_STREQ("abc", text);
    qzFree(text);
}

TEST_F(Controls, TextOfAnEmptyFieldIsEmptyNotNull) {
    qzPosition pos = at(10, 10, 200, 28);
    qzHandle field = qzCreateTextField(form_, "name", &pos, nullptr, nullptr, nullptr);
    char* empty = qzGetText(field);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty);
    qzFree(empty);
    // The text is UTF-8 both ways, so the two-byte letter must come back unchanged.
    qzSetText(field, "Dr. Müller");
    char* text = qzGetText(field);
    EXPECT_STREQ("Dr. Müller", text);
    qzFree(text);
    qzSetValue(field, QZR_VALUE, reinterpret_cast<qzWord>("via resource"));
    // Reading the value resource hands out a string as a word, and it must be freed like the
    // result of qzGetText.
    char* value = reinterpret_cast<char*>(get(field, QZR_VALUE));
    EXPECT_STREQ("via resource", value);
    qzFree(value);
    qzSetValue(field, QZR_READ_ONLY, 1);
    EXPECT_FALSE(static_cast<wxTextCtrl*>(field->window)->IsEditable());
}

// Check boxes and radio buttons alike copy their label into a buffer the caller owns.
TEST_F(Controls, ToggleLabelsAreCopiedIntoTheCallersBuffer) {
    qzPosition pos = at(10, 10, 150, 25);
    const std::string longLabel = std::string(300, 'x');
    // 254 ASCII bytes then a two-byte character that no longer fits with the NUL.
    const std::string cutInside = std::string(254, 'y') + "\xc3\xa9";
    const struct {
        std::string label, copied;
    } cases[] = {
        {"Restart", "Restart"},
        {"Grüße", "Grüße"},
        {longLabel, longLabel.substr(0, qzLabelBufferSize - 1)},
        {cutInside, cutInside.substr(0, 254)},
    };
    for (const auto& c : cases) {
        qzRadioItem item{c.label.c_str()};
        qzRadioSpec spec{0, 1, 1, 0, &item};
        // Making the radio box fills in item.handle, which the loop below reads.
        qzCreateRadioBox(form_, "radio_box", &pos, 0, &spec);
        qzHandle check = qzCreateCheckBox(form_, c.label.c_str(), &pos, nullptr, nullptr);
        for (qzHandle w : {check, item.handle}) {
            SCOPED_TRACE(w->window->GetName().utf8_string() + " " + c.label.substr(0, 10));
            char buffer[qzLabelBufferSize + 8];
            // The marks show where writing stopped: the first byte behind the label buffer must
            // still be '#'. The 8 spare bytes keep a small overrun inside the array.
            std::fill(std::begin(buffer), std::end(buffer), '#');
            // For this resource the pointer is taken as a character buffer, not as one word to
            // fill in, so the caller must provide all qzLabelBufferSize bytes.
            qzGetValue(w, QZR_NAME, reinterpret_cast<qzWord*>(buffer));
            EXPECT_EQ(c.copied, std::string(buffer));
            EXPECT_EQ('#', buffer[qzLabelBufferSize]) << "nothing written past the buffer";
        }
    }
}

TEST_F(Controls, NothingIsMadeOrReadWhileTheApplicationCloses) {
    qzPosition pos = at(10, 10, 200, 28);
    qzTextSpec spec{"kept", 0, 0};
    qzHandle field = qzCreateTextField(form_, "name", &pos, nullptr, nullptr, &spec);
    // While this is set, creating a control gives null, and so does reading a field that already
    // exists.
    qzGetApp()->exiting = true;
    char* text = qzGetText(field);
    qzHandle button = qzCreateButton(form_, "late", &pos, nullptr, nullptr);
    qzHandle check = qzCreateCheckBox(form_, "late", &pos, nullptr, nullptr);
    qzHandle late = qzCreateTextField(form_, "late", &pos, nullptr, nullptr, nullptr);
    // Taken back before the checks, so that the field can be read again and later tests can make
    // controls.
    qzGetApp()->exiting = false;
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(nullptr, button);
    EXPECT_EQ(nullptr, check);
    EXPECT_EQ(nullptr, late);
    char* again = qzGetText(field);
    EXPECT_STREQ("kept", again);
    qzFree(again);
}

// Logs the call first, then refuses the key by clearing the record's third word, which the control
// reads once the callback returns.
void refuse(qzHandle w, qzWord clientData, qzCallbackRecord* record) {
    logCall(w, clientData, record);
    calls().back().clientData = reinterpret_cast<qzWord>(nullptr);
    record->word[2] = 0;
}

TEST_F(Controls, ModifyVerifySeesTheTypedCharacterAndMayRefuseIt) {
    qzPosition pos = at(10, 10, 200, 28);
    qzHandle field = qzCreateTextField(form_, "name", &pos, nullptr, nullptr, nullptr);
    qzAddCallback(field, QZR_MODIFY_VERIFY_CALLBACK, refuse, 0);
    wxKeyEvent key(wxEVT_CHAR);
    // wx keeps the key code and the Unicode character apart, so an event made by hand needs both.
    key.m_keyCode = 'q';
    key.m_uniChar = 'q';
    key.SetEventObject(field->window);
    // ProcessEvent gives true when a handler has dealt with the event without skipping it, so the
    // key does not go on to the native field.
    EXPECT_TRUE(field->window->GetEventHandler()->ProcessEvent(key)) << "refused keys stop here";
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(20, calls()[0].record.word[0]);
}

} // namespace
