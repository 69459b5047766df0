/*
 * Ends dialogs from within their own modal loop and checks what qzManage returns and whether the
 * widget is gone. Since qzManage blocks while the loop runs, each case first arms a timer with
 * qzAddTimeout, and its callback endDialog acts on the dialog it finds through its data word. A
 * dialog created as not modal is tested separately, because there qzManage comes back at once.
 */
#include "qzapi_wx/src/dialogwindow.h"
#include "qzapi_wx/src/timers.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/qzapi_wx/test_kinds.h"
#include "tests/support/gui/gui_harness.h"

namespace {

// What a timer does to the dialog while its modal loop runs.
enum class Ending { Destroy, Unmanage, EndWithSeven, Close };

// One way to end the loop: result is what qzManage must return, and destroyed tells whether the
// widget must be gone afterwards.
struct ModalCase {
    const char* what;
    Ending ending;
    int result;
    bool destroyed;
};

// data is the address of the action pair in the test's loop body. The pair is still alive when the
// timer fires, because qzManage is blocking in that same scope.
void endDialog(qzWord data, qzCallbackRecord*) {
    const auto* c = reinterpret_cast<const std::pair<qzHandle, Ending>*>(data);
    switch (c->second) {
    case Ending::Destroy:
        qzDestroyWidget(c->first);
        break;
    case Ending::Unmanage:
        qzUnmanage(c->first);
        break;
    case Ending::EndWithSeven:
        static_cast<wxDialog*>(c->first->window)->EndModal(7);
        break;
    case Ending::Close:
        c->first->window->Close();
        break;
    }
}

TEST(ModalDialogs, ManageRunsTheLoopAndGivesItsResult) {
    const ModalCase cases[] = {
        {"destroying ends the loop with 1400 and the dialog goes", Ending::Destroy, 1400, true},
        {"unmanaging ends it with 0 and the dialog stays", Ending::Unmanage, 0, false},
        {"any other result leaves the dialog", Ending::EndWithSeven, 7, false},
        {"closing cancels it; the destroy callback waits for the destruction", Ending::Close,
         wxID_CANCEL, false},
    };
    qzRealModalLoops realLoops;
    for (const ModalCase& c : cases) {
        SCOPED_TRACE(c.what);
        qzHandle dialog = qzCreateDialog(nullptr, "modal", 240, 120, true);
        ASSERT_NE(nullptr, dialog);
        // Taken while the widget exists. Later the test looks it up by id, which never touches a
        // pointer that may be dangling.
        const int id = dialog->window->GetId();
        CallRecorder destroyed;
        const qzCallbackPair pair = destroyed.pair();
        qzSetValue(dialog, QZR_DESTROY_CALLBACK, reinterpret_cast<qzWord>(&pair));
        const std::pair<qzHandle, Ending> action{dialog, c.ending};
        ASSERT_TRUE(qzAddTimeout(50, endDialog, reinterpret_cast<qzWord>(&action)));
        EXPECT_EQ(c.result, qzManage(dialog));
        // A dialog that must go is given up to 5000 to do so and ends the wait early. One that
        // must stay is watched for the full 100, since the condition never comes true.
        const bool gone = qzWaitFor([&] { return qzFindWidgetById(id, false) == nullptr; },
                                    c.destroyed ? 5000 : 100);
        EXPECT_EQ(c.destroyed, gone);
        if (c.destroyed) {
            ASSERT_EQ(1u, destroyed.calls.size());
            EXPECT_EQ(qzReasonWindowClosed, destroyed.calls[0].record.word[0]);
        } else {
            EXPECT_TRUE(destroyed.calls.empty());
            EXPECT_FALSE(dialog->window->IsShown());
            // The dialog is still alive in these cases, so the test removes it, and only after
            // checking that no destroy callback has come.
            dialog->window->Destroy();
            qzPumpEvents();
        }
    }
}

TEST(ModalDialogs, ADialogThatIsNotModalIsShownAndManageReturnsAtOnce) {
    qzHandle dialog = qzCreateDialog(nullptr, "modeless", 240, 120, false);
    EXPECT_EQ(0, qzManage(dialog));
    EXPECT_TRUE(qzIsManaged(dialog));
    const int id = dialog->window->GetId();
    qzDestroyWidget(dialog);
    EXPECT_TRUE(qzWaitFor([&] { return qzFindWidgetById(id, false) == nullptr; }));
}

} // namespace
