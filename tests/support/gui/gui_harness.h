// In-process GUI tests: the test program's main starts a real qzwxApp under the display of
// xvfb-run, with a private HOME and XDG directories, and answers every modal box it is not
// told about with its default button, recording what the box said.
#pragma once

#include "qzapi_wx/src/types.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// One message box as the user would have seen it.
struct qzTestBox {
    std::string title;
    std::string text;
    long style = 0;
};

// The boxes answered by the harness (not by a wxTEST_DIALOG expectation) in this process.
const std::vector<qzTestBox>& qzTestBoxes();
void qzClearTestBoxes();

// The private home directory of this test process.
std::string qzTestHome();

// The main form the harness app builds: by default a hidden 400 x 300 frame. A test program
// may set it from a static initialiser to build its own.
extern qzHandle (*qzTestMainForm)(qzHandle parent);

// Runs wx events until cond holds or timeoutMs passes; returns cond's last value.
bool qzWaitFor(const std::function<bool()>& cond, int timeoutMs = 5000);

// Runs pending events (idle processing included) once.
void qzPumpEvents();

// What a child process did: its exit code (-1 when killed or timed out) and its boxes.
struct qzChildResult {
    int exitCode = -1;
    std::vector<qzTestBox> boxes;
    std::string errorOutput; // the child's standard error
};

// Runs body in a fresh copy of this test program (the current test re-run by gtest filter,
// with its own app and HOME), for code that ends the program. In the parent it returns what
// the child did; in the child it runs body and ends the process with exit code 0 when body
// returns. key tells the calls of one test apart; each key runs in a child of its own.
// env: NAME=VALUE settings the child gets on top of this process's environment.
qzChildResult qzRunInChild(const std::string& key, const std::function<void()>& body,
                           const std::vector<std::string>& env = {});

// While one exists, dialogs other than message boxes run their real modal loop instead of
// being cancelled, for tests that end the loop themselves (from a timer).
class qzRealModalLoops {
  public:
    qzRealModalLoops();
    ~qzRealModalLoops();
    qzRealModalLoops(const qzRealModalLoops&) = delete;
    qzRealModalLoops& operator=(const qzRealModalLoops&) = delete;
};

// While one exists, message boxes are shown for real and run their modal loop, as the program
// shows them outside the tests: for tests that answer them as a user does (through the screen
// reader's interface, say) and for displays where they cannot be shown at all.
class qzRealMessageBoxes {
  public:
    qzRealMessageBoxes();
    ~qzRealMessageBoxes();
    qzRealMessageBoxes(const qzRealMessageBoxes&) = delete;
    qzRealMessageBoxes& operator=(const qzRealMessageBoxes&) = delete;
};

// A wxTEST_DIALOG expectation for a message box with this title and text, answered with
// answer (wxOK, wxYES, ...).
class qzExpectBox : public wxExpectModalBase<wxMessageDialog, qzExpectBox> {
  public:
    qzExpectBox(std::string title, std::string text, int answer = wxID_OK)
        : title_(std::move(title)), text_(std::move(text)), answer_(answer) {}

  protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(title_, std::string(dialog->GetCaption().utf8_str()));
        EXPECT_EQ(text_, std::string(dialog->GetMessage().utf8_str()));
        return answer_;
    }

  private:
    std::string title_, text_;
    int answer_;
};
