/*
 * Checks that the font dialogs and native font descriptions fill the font table and the
 * application's default font correctly. ExpectFontDialog stands in for the user: it notes the font
 * the dialog started with, then supplies an answer or a cancel. Tests take ids from qzNewFontId,
 * define or choose a font under them, and look it up with qzFindFont. Bad ids end the program, so
 * those cases run through qzRunInChild and are judged by expectRuntimeError.
 */
#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/fonts.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/fatal.h"

#include <wx/fontdlg.h>
#include <wx/settings.h>
#include <wx/testing.h>

namespace {

// The native GTK font dialog keeps no wx parent, so its owner is not checked here.
struct SeenFontDialog {
    // Counts calls across dialogs when one object is reused, as in the default font test.
    int shown = 0;
    wxFont initial;
};

// Answers the font dialog with a font, or cancels it when the font is not valid.
class ExpectFontDialog : public wxExpectModalBase<wxFontDialog, ExpectFontDialog> {
  public:
    ExpectFontDialog(SeenFontDialog* seen, wxFont answer)
        : seen_(seen), answer_(std::move(answer)) {}

  protected:
    int OnInvoked(wxFontDialog* dialog) const override {
        ++seen_->shown;
        // Read before the answer is stored, so it is the font the dialog was opened with.
        seen_->initial = dialog->GetFontData().GetInitialFont();
        if (!answer_.IsOk())
            return wxID_CANCEL;
        // GetFontData gives a reference into the dialog, so the chosen font is there for the
        // calling code once the dialog reports OK.
        dialog->GetFontData().SetChosenFont(answer_);
        return wxID_OK;
    }

  private:
    SeenFontDialog* seen_;
    wxFont answer_;
};

// The size of 19 differs from the base font's 13, so a test can tell the answer from the base it
// started with.
wxFont chosenFont() {
    return wxFont(wxFontInfo(19).Family(wxFONTFAMILY_ROMAN).Bold());
}

class FontDialogs : public testing::Test {
  protected:
    void SetUp() override { frame_ = qzCreateFrame(nullptr, "fonts", 200, 100); }
    void TearDown() override {
        frame_->window->Destroy();
        qzPumpEvents();
    }
    // Defines a font under a fresh id and returns that id for later lookups.
    int defined(const char* description) {
        const int id = qzNewFontId();
        qzDefineFont(id, description);
        return id;
    }
    qzHandle frame_ = nullptr;
};

// The base handed to qzChooseFont: none at all, passed as -1, a font under another id, or the very
// id the answer is stored under.
enum class Base { None, Other, Same };

struct ChooseCase {
    const char* what;
    Base base;
    bool ok;
};

TEST_F(FontDialogs, ChooseFontStoresTheAnswerUnderTheNewId) {
    const ChooseCase cases[] = {
        {"a new font from nothing", Base::None, true},
        {"a new font from a base, which stays", Base::Other, true},
        {"the base itself replaced in place", Base::Same, true},
        {"a cancel stores nothing", Base::Other, false},
    };
    for (const ChooseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int base = c.base == Base::None ? -1 : defined("pointsize=13");
        // Looked up before the dialog, so that the same pointer can be compared after the choice
        // has been stored.
        const wxFont* baseFont = base >= 0 ? qzFindFont(base) : nullptr;
        // In the Same case the id is already defined, and passing it as both new id and base is
        // what allows it to be reused. Other cases need an id that is still free.
        const int newId = c.base == Base::Same ? base : qzNewFontId();
        SeenFontDialog seen;
        int result = -1;
        wxTEST_DIALOG(result = qzChooseFont(frame_, newId, base),
                      ExpectFontDialog(&seen, c.ok ? chosenFont() : wxFont()));
        EXPECT_EQ(c.ok ? 1 : 0, result);
        EXPECT_EQ(1, seen.shown);
        // A base must appear as the dialog's initial font, seen by its size of 13. Without a base
        // the initial font is not valid, which both sides express as -1.
        EXPECT_EQ(c.base == Base::None ? -1 : 13,
                  seen.initial.IsOk() ? seen.initial.GetPointSize() : -1);
        const wxFont* stored = qzFindFont(newId);
        if (!c.ok) {
            EXPECT_EQ(nullptr, stored);
            continue;
        }
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(chosenFont(), *stored);
        if (c.base == Base::Same) {
            EXPECT_EQ(baseFont, stored) << "earlier lookups stay valid";
        } else if (baseFont != nullptr) {
            // The base under another id must keep its 13 points and not take on the chosen 19.
            EXPECT_EQ(13, baseFont->GetPointSize());
        }
    }
}

TEST_F(FontDialogs, ChooseDefaultFontGivesLaterWidgetsTheAnswer) {
    SeenFontDialog seen;
    wxTEST_DIALOG(qzChooseDefaultFont(), ExpectFontDialog(&seen, wxFont()));
    EXPECT_FALSE(qzGetApp()->defaultFont.IsOk()) << "a cancel keeps no default";
    wxTEST_DIALOG(qzChooseDefaultFont(), ExpectFontDialog(&seen, chosenFont()));
    EXPECT_EQ(2, seen.shown);
    // Created while the default is set, and must keep the chosen font after the default is cleared
    // on the next line.
    qzHandle later = qzCreateFrame(nullptr, "later", 100, 100);
    // The default is application-wide, so it is cleared before the check to keep it from reaching
    // windows made by later tests.
    qzGetApp()->defaultFont = wxNullFont;
    EXPECT_EQ(chosenFont(), later->window->GetFont());
    later->window->Destroy();
}

// The error ends the process, so each case runs in a child with a frame of its own. The two cases
// are an id that is already taken and one below zero. The child's error output must not mention a
// dialog, which shows that the id is checked first.
TEST_F(FontDialogs, ABadNewIdEndsTheProgramBeforeTheDialog) {
    const struct {
        const char* key;
        int newId, baseId;
        const char* message;
    } cases[] = {
        {"occupied", 1, -1, "Trying to use an occupied id for new font"},
        {"negative", -2, -2, "Can't have negative font ids."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const qzChildResult r = qzRunInChild(c.key, [&] {
            qzHandle frame = qzCreateFrame(nullptr, "fonts", 200, 100);
            qzChooseFont(frame, c.newId, c.baseId);
        });
        expectRuntimeError(r, c.message);
        EXPECT_EQ(std::string::npos, r.errorOutput.find("[harness] dialog")) << "none shown";
    }
}

// Round trip: a font is defined, turned into its native description and defined again under a
// second id. The two fonts are compared with each other and not with the literals, so the
// platform's own choice of face does not matter.
TEST_F(FontDialogs, NativeDescriptionsDefineTheSameFontAgain) {
    for (const char* description :
         {"family=ROMAN,pointsize=14,weight=BOLD,style=ITALIC", "family=TELETYPE,pointsize=9",
          "face=DejaVu Sans,pointsize=11"}) {
        SCOPED_TRACE(description);
        const int id = defined(description);
        const wxFont& original = *qzFindFont(id);
        char* native = qzGetFontDescription(id);
        ASSERT_NE(nullptr, native);
        const int copy = qzNewFontId();
        qzDefineFontFromDescription(copy, native);
        // The description belongs to the caller and can go as soon as the second font is defined;
        // the lookup after it shows that the font does not depend on it.
        qzFree(native);
        const wxFont& again = *qzFindFont(copy);
        EXPECT_EQ(original.GetPointSize(), again.GetPointSize());
        EXPECT_EQ(original.GetWeight(), again.GetWeight());
        EXPECT_EQ(original.GetStyle(), again.GetStyle());
        EXPECT_EQ(original.GetFaceName(), again.GetFaceName());
    }
    // A new id has no font until one is defined, so its description is null.
    EXPECT_EQ(nullptr, qzGetFontDescription(qzNewFontId())) << "no font, no description";
}

#ifdef __WXGTK__
// Pango's order is family, then style words, then size, so this string must give the face Serif,
// both bold and italic, at 15 points.
TEST_F(FontDialogs, AHandWrittenPangoDescriptionIsRead) {
    const int id = qzNewFontId();
    qzDefineFontFromDescription(id, "Serif Bold Italic 15");
    const wxFont* font = qzFindFont(id);
    EXPECT_EQ(15, font->GetPointSize());
    EXPECT_EQ(wxFONTWEIGHT_BOLD, font->GetWeight());
    EXPECT_EQ(wxFONTSTYLE_ITALIC, font->GetStyle());
    EXPECT_EQ("Serif", font->GetFaceName());
}
#endif

TEST_F(FontDialogs, DescriptionIdsFollowTheTableRules) {
    const qzChildResult r =
        qzRunInChild("occupied", [] { qzDefineFontFromDescription(1, "Sans 9"); });
    expectRuntimeError(r, "Trying to use an occupied id for new font");
    const int id = qzNewFontId();
    // A null description is accepted and stands for the system's default GUI font.
    qzDefineFontFromDescription(id, nullptr);
    EXPECT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), *qzFindFont(id));
}

} // namespace
