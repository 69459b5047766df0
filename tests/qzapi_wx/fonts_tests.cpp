/*
 * Checks how font descriptions become wx fonts, which ids they are stored under and how a window
 * takes its font by id. Descriptions that parse are defined in the test process under an id from
 * qzNewFontId and read back with qzFindFont, so the cases don't collide in the table they share.
 * Calls that end the program go through qzRunInChild, and the parent judges the report or exit
 * code that comes back.
 */
#include "qzapi_wx/src/fonts.h"

#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/fatal.h"

#include <wx/settings.h>

namespace {

struct GoodCase {
    const char* description;
    int pointSize;
    wxFontStyle style;
    wxFontWeight weight;
    bool underline;
    // Checked only when true; a false here leaves the width untested.
    bool fixedWidth;
};

// A key that is left out keeps its default: the ITALIC case names no pointsize and still expects
// 10. The order of the keys is free, as the TELETYPE case with its size at the end shows.
const GoodCase goodCases[] = {
    {"family=SWISS,pointsize=8,weight=LIGHT", 8, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT, false,
     false},
    {"family=TELETYPE,style=NORMAL,weight=NORMAL,underline=FALSE,pointsize=10", 10,
     wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, true},
    {"", 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, false},
    {"style=ITALIC,weight=BOLD,underline=TRUE", 10, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, true,
     false},
    // A last segment without "=" is ignored.
    {"pointsize=12,bold", 12, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, false},
};

TEST(FontDescriptions, ValidDescriptionsGiveTheirFonts) {
    for (const GoodCase& c : goodCases) {
        SCOPED_TRACE(c.description);
        const int id = qzNewFontId();
        qzDefineFont(id, c.description);
        const wxFont* font = qzFindFont(id);
        // The lines below read through the pointer, so a missing font has to stop here. That also
        // ends the loop, and the remaining cases don't run.
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(c.pointSize, font->GetPointSize());
        EXPECT_EQ(c.style, font->GetStyle());
        EXPECT_EQ(c.weight, font->GetWeight());
        EXPECT_EQ(c.underline, font->GetUnderlined());
        if (c.fixedWidth) {
            EXPECT_TRUE(font->IsFixedWidth());
        }
    }
}

TEST(FontDescriptions, NullDescriptionIsTheSystemGuiFont) {
    const int id = qzNewFontId();
    qzDefineFont(id, nullptr);
    EXPECT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), *qzFindFont(id));
}

TEST(FontDescriptions, FaceIsTakenAsWritten) {
    const int id = qzNewFontId();
    qzDefineFont(id, "face=DejaVu Sans Mono,pointsize=9");
    EXPECT_EQ("DejaVu Sans Mono", qzFindFont(id)->GetFaceName());
}

// The id is part of the case because two of the errors concern the id itself; these reports lack
// the "Font syntax error" prefix.
struct BadCase {
    int id;
    const char* description;
    const char* message;
};

// Matching is exact: keywords and values depend on case, and blanks are not trimmed. In
// "pointsize=8, family=SWISS" the second keyword is therefore " family" with its blank, and the
// report repeats it that way.
const BadCase badCases[] = {
    {-1, "", "Can't have negative font ids."},
    {1, "", "Trying to use an occupied id for new font"},
    {20, "pointsize=8pt", "Font syntax error: Point size must be integer"},
    {20, "pointsize=", "Font syntax error: Point size must be integer"},
    {20, "Family=SWISS", "Font syntax error: Unknown keyword: Family"},
    {20, "family=swiss", "Font syntax error: Unknown font family: swiss"},
    {20, "family= SWISS", "Font syntax error: Unknown font family:  SWISS"},
    {20, "style=BOLD", "Font syntax error: Unknown font style: BOLD"},
    {20, "weight=HEAVY", "Font syntax error: Unknown font weight: HEAVY"},
    {20, "underline=true", "Font syntax error: Unknown underline boolean: true"},
    // A first segment without "=" runs into the next keyword.
    {20, "bold,family=SWISS", "Font syntax error: Unknown keyword: bold,family"},
    {20, "pointsize=8, family=SWISS", "Font syntax error: Unknown keyword:  family"},
};

TEST(FontDescriptions, ErrorsEndTheProgramWithTheirReport) {
    for (size_t i = 0; i < std::size(badCases); ++i) {
        const BadCase& c = badCases[i];
        SCOPED_TRACE(c.description);
        const qzChildResult r =
            qzRunInChild(std::to_string(i), [&] { qzDefineFont(c.id, c.description); });
        expectRuntimeError(r, c.message);
    }
}

// Run in a fresh program, whose table holds font 1 only; the exit code tells what went wrong.
TEST(FontIds, NewIdsStartAtSixteenAndSkipDefinedOnes) {
    // Checks made in the child can't reach this process as test failures, so each one leaves with
    // its own exit code. Falling off the end gives 0.
    const qzChildResult r = qzRunInChild("fresh", [] {
        if (qzFindFont(1) == nullptr)
            std::_Exit(10);
        if (qzNewFontId() != 16)
            std::_Exit(11);
        // Id 16 is defined before the next request, so 17 shows that a defined id is skipped. It
        // doesn't show that asking alone reserves an id.
        qzDefineFont(16, "pointsize=9");
        if (qzNewFontId() != 17)
            std::_Exit(12);
    });
    EXPECT_EQ(0, r.exitCode) << "10: no font 1, 11: first id not 16, 12: next id not 17";
}

TEST(FontIds, StartUpFontOneIsLightSwissEight) {
    const wxFont* font = qzFindFont(1);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(8, font->GetPointSize());
    EXPECT_EQ(wxFONTWEIGHT_LIGHT, font->GetWeight());
}

TEST(FontResource, SetsTheWindowFontOfADefinedId) {
    qzHandle frame = qzCreateFrame(nullptr, "fonts", 200, 100);
    const int id = qzNewFontId();
    // 17 differs from the default size of 10 and from font 1's size of 8, so the window can have
    // it only from this id.
    qzDefineFont(id, "pointsize=17");
    qzSetValue(frame, QZR_FONT, id);
    EXPECT_EQ(17, frame->window->GetFont().GetPointSize());
    frame->window->Destroy();
}

// The report comes from qzSetValue itself: the child handles no events after setting the id.
TEST(FontResource, AnUndefinedIdEndsTheProgram) {
    const qzChildResult r = qzRunInChild("undefined", [] {
        qzHandle frame = qzCreateFrame(nullptr, "fonts", 200, 100);
        qzSetValue(frame, QZR_FONT, 99);
    });
    expectRuntimeError(r, "Trying to use an undefined font id");
}

} // namespace
