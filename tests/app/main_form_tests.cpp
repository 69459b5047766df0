#include "app/main_form.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/gui_harness/gui_harness.h"

#include <wx/frame.h>

namespace {

// The harness app builds the program's own main form.
const bool useProgramForm = (qzTestMainForm = BuildMainForm, true);

TEST(MainForm, IsAShownFrameTitledWithVersionAndDate) {
    ASSERT_TRUE(useProgramForm);
    qzHandle main = qzGetApp()->mainWidget;
    ASSERT_NE(nullptr, main);
    auto* frame = dynamic_cast<wxFrame*>(main->window);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ("VORA License Info - Version 78235 (12/06/2012)", frame->GetTitle());
    EXPECT_TRUE(qzIsManaged(main));
    EXPECT_EQ(frame, qzGetApp()->GetTopWindow());
}

} // namespace
