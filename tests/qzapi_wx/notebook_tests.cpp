#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/notebook.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/test_kinds.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/app.h>
#include <wx/uiaction.h>

namespace {

class Notebooks : public testing::Test {
  protected:
    void SetUp() override {
        frame_ = qzCreateFrame(nullptr, "notebooks", 400, 300);
        const qzPosition fill{0, 0, 0, 0, QZ_PIXEL, 100};
        const qzCallbackPair pair = log_.pair();
        book_ = qzCreateNotebook(frame_, "book", &fill, &pair);
        first_ = qzAddNotebookPage(book_, "First", &fill);
        second_ = qzAddNotebookPage(book_, "Second", &fill);
        qzManage(frame_);
        ASSERT_TRUE(qzWaitFor([&] { return book_->window->IsShownOnScreen(); }));
        log_.calls.clear();
    }
    void TearDown() override {
        frame_->window->Destroy();
        qzPumpEvents();
    }
    wxNotebook* book() { return dynamic_cast<wxNotebook*>(book_->window); }
    // A click on the tab of page index.
    void clickTab(int index) {
        wxNotebook* nb = book();
        for (int y = 2; y < 60; y += 3) {
            for (int x = 2; x < nb->GetSize().x; x += 3) {
                if (nb->HitTest(wxPoint(x, y)) == index) {
                    wxUIActionSimulator sim;
                    sim.MouseMove(nb->ClientToScreen(wxPoint(x + 2, y + 2)));
                    qzPumpEvents();
                    sim.MouseClick();
                    return;
                }
            }
        }
        ADD_FAILURE() << "no tab " << index << " found";
    }
    qzHandle frame_ = nullptr, book_ = nullptr, first_ = nullptr, second_ = nullptr;
    CallRecorder log_;
};

TEST_F(Notebooks, PagesAreFormsOfTheirBook) {
    EXPECT_EQ("notebook", book_->window->GetName());
    EXPECT_EQ(2, qzGetNotebookPageCount(book_));
    EXPECT_EQ("First", first_->name);
    EXPECT_EQ(book_->window, first_->window->GetParent());
    EXPECT_EQ(0, book()->GetSelection());
    EXPECT_EQ(frame_->window->GetClientSize(), book_->window->GetSize());
}

TEST_F(Notebooks, TabClickReportsLeavingThenShownPage) {
    clickTab(1);
    ASSERT_TRUE(qzWaitFor([&] { return log_.calls.size() >= 2; }));
    ASSERT_EQ(2u, log_.calls.size());
    EXPECT_EQ(book_, log_.calls[0].widget);
    EXPECT_EQ(qzReasonPageChanging, log_.calls[0].record.word[0]);
    EXPECT_EQ(reinterpret_cast<qzWord>(first_), log_.calls[0].record.word[1]);
    EXPECT_EQ(qzReasonPageChanged, log_.calls[1].record.word[0]);
    EXPECT_EQ(reinterpret_cast<qzWord>(second_), log_.calls[1].record.word[1]);
    EXPECT_EQ(0, qzGetLeavingPage(book_));
    EXPECT_EQ(1, book()->GetSelection());
}

TEST_F(Notebooks, VetoKeepsTheShownPage) {
    log_.setWord = 2;
    log_.setValue = 1;
    clickTab(1);
    ASSERT_TRUE(qzWaitFor([&] { return !log_.calls.empty(); }));
    // A change that followed the veto would be handled before a call queued after it.
    bool settled = false;
    wxTheApp->CallAfter([&] { settled = true; });
    ASSERT_TRUE(qzWaitFor([&] { return settled; }));
    ASSERT_EQ(1u, log_.calls.size()) << "no 6669 after a veto";
    EXPECT_EQ(qzReasonPageChanging, log_.calls[0].record.word[0]);
    EXPECT_EQ(0, book()->GetSelection());
}

TEST_F(Notebooks, SettingThePageSendsTheChanges) {
    qzSetNotebookPage(book_, 1);
    qzPumpEvents();
    ASSERT_EQ(2u, log_.calls.size());
    EXPECT_EQ(reinterpret_cast<qzWord>(second_), log_.calls[1].record.word[1]);
    qzSetNotebookPage(book_, 5); // past the pages: nothing
    EXPECT_EQ(1, book()->GetSelection());
    const qzChildResult r = qzRunInChild("negative", [&] { qzSetNotebookPage(book_, -1); });
    EXPECT_EQ(1, r.exitCode);
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_NE(std::string::npos, r.boxes[0].text.find("QZ-API Assertion failed in "));
}

TEST_F(Notebooks, NestedChangesStayInTheirBook) {
    CallRecorder inner;
    const qzPosition fill{0, 0, 0, 0, QZ_PIXEL, 100};
    const qzCallbackPair pair = inner.pair();
    qzHandle nested = qzCreateNotebook(first_, "inner", &fill, &pair);
    qzAddNotebookPage(nested, "A", &fill);
    qzHandle b = qzAddNotebookPage(nested, "B", &fill);
    log_.calls.clear();
    qzSetNotebookPage(nested, 1);
    qzPumpEvents();
    ASSERT_EQ(2u, inner.calls.size());
    EXPECT_EQ(reinterpret_cast<qzWord>(b), inner.calls[1].record.word[1]);
    EXPECT_TRUE(log_.calls.empty()) << "the outer callback hears nothing";
}

} // namespace
