// The toolkit under a Wayland compositor without an input seat (weston's headless back end):
// it runs, and a modal box, which nobody could answer there, never ends the program.
#include "qzapi_wx/src/dialogs.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/wxapi.h"
#include "temp_folder.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/frame.h>
#include <wx/utils.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What the calls of body write to standard error.
std::string errorOutputOf(void (*body)()) {
    const std::string path = (MakeTempFolder("qzwayland") / "stderr").string();
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

int question = -1;
char* chosenFile = nullptr;
char* chosenFolder = nullptr;

void askEveryKind() {
    qzRealMessageBoxes shown; // as the program shows them, with nothing answering
    const char* lines[] = {"Server info request failed", "second line"};
    qzMessage("SERVER ERROR", lines, 2);
    question = qzQuestion("REMOVE SERVICE", lines, 1);
    chosenFile = qzFileSelect(nullptr, "Open", "/", nullptr, nullptr, nullptr, QZ_FILE_OPEN);
    chosenFolder = qzDirSelect(nullptr, "Folder", "/");
}

TEST(Wayland, BoxesWithoutASeatGoToStandardErrorWithTheirNeutralAnswers) {
    ASSERT_EQ(wxGetDisplayInfo().type, wxDisplayWayland) << "run under scripts/with-weston";
    qzHandle frame = qzCreateFrame(nullptr, "wayland", 300, 200);
    qzManage(frame);
    EXPECT_TRUE(qzWaitFor([&] { return frame->window->IsShown(); }));
    const std::string said = errorOutputOf(askEveryKind);
    EXPECT_NE(said.find("SERVER ERROR: Server info request failed\nsecond line\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("REMOVE SERVICE: Server info request failed\n"), std::string::npos) << said;
    EXPECT_EQ(question, 0);
    EXPECT_EQ(chosenFile, nullptr);
    EXPECT_EQ(chosenFolder, nullptr);
    frame->window->Destroy();
    qzPumpEvents();
}

} // namespace
