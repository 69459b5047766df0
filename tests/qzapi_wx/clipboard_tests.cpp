/*
 * Exercises clipboard reading, file removal and the widget tree dump against the real wx clipboard
 * and real files under qzTestHome(). The clipboard tests load wxTheClipboard through
 * putOnClipboard, read it back with qzGetClipboardText and release non-null results with qzFree.
 * The tree test changes the working directory and PATH around one qzDumpWidgetTree call, puts both
 * back, and then reads the written file.
 */
#include "platform/environment.h"
#include "qzapi_wx/src/clipboard.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/utilities.h"
#include "tests/qzapi_wx/controls_fixture.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The clipboard takes ownership of data in SetData, so callers pass a fresh heap object and must
// not delete it. A failed ASSERT_TRUE leaves only this helper, not the calling test.
void putOnClipboard(wxDataObject* data) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(data);
    wxTheClipboard->Close();
    qzPumpEvents();
}

TEST_F(Controls, ClipboardWithAnImageGivesNullAndStaysUsable) {
    wxImage image(8, 8);
    putOnClipboard(new wxBitmapDataObject(wxBitmap(image)));
    EXPECT_EQ(nullptr, qzGetClipboardText());
    EXPECT_TRUE(wxTheClipboard->Open()) << "closed again for the next user";
    wxTheClipboard->Close();
}

TEST_F(Controls, ClipboardTextComesAsTwoSeparateCopies) {
    putOnClipboard(new wxTextDataObject("HOST vora 31010"));
    char* first = qzGetClipboardText();
    char* second = qzGetClipboardText();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Different addresses show that each call hands out its own buffer, so each needs its own
    // qzFree.
    EXPECT_NE(first, second);
    EXPECT_STREQ("HOST vora 31010", first);
    EXPECT_STREQ("HOST vora 31010", second);
    qzFree(first);
    qzFree(second);
}

TEST_F(Controls, ClipboardWithEmptyTextGivesNull) {
    putOnClipboard(new wxTextDataObject(""));
    EXPECT_EQ(nullptr, qzGetClipboardText());
}

TEST_F(Controls, RemoveFileTellsWhetherItWentAway) {
    const std::filesystem::path path = std::filesystem::path(qzTestHome()) / "gone.txt";
    std::ofstream(path) << "x";
    EXPECT_TRUE(qzRemoveFile(path.string().c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A second removal finds no file, and that counts as false.
    EXPECT_FALSE(qzRemoveFile(path.string().c_str()));
}

TEST_F(Controls, WidgetTreeIsWrittenDepthFirstWithLabels) {
    qzPosition pos = at(3, 4, 100, 20);
    qzCreateLabel(form_, "Status:", &pos);
    const std::filesystem::path dir = std::filesystem::path(qzTestHome()) / "tree";
    std::filesystem::create_directories(dir);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // Copied into a string, because the pointer from getenv may no longer hold once PATH is
    // changed.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    platform_set_env("PATH", "", true); // no viewer is started from a test
    qzDumpWidgetTree(form_);
    platform_set_env("PATH", path.c_str(), true);
    std::filesystem::current_path(previous);
    std::ifstream in(dir / "qz_widgettree.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string tree = text.str();
    // Position 0 means the dump starts with the form itself. Its child follows on a new line, two
    // spaces deeper, with the label's x of 3 first in the brackets.
    EXPECT_EQ(0u, tree.find("wxPanel (")) << tree;
    EXPECT_NE(std::string::npos, tree.find("\n  wxStaticText (3,")) << tree;
    EXPECT_NE(std::string::npos, tree.find("\"Status:\"\n")) << tree;
}

} // namespace
