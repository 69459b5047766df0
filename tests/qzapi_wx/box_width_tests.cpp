// A message box is shown at least as wide as its title needs, whatever its lines: the real
// GTK box, closed from a timer once it is on the screen.
#include "qzapi_wx/src/box_width.h"
#include "qzapi_wx/src/dialogs.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/timer.h>

#include <gtk/gtk.h>

#include <chrono>
#include <string>

namespace {

GtkWidget* shownMessageDialog() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

// Polls for the shown box; records its width and the least its title needs, then answers it.
class BoxWatcher : public wxTimer {
  public:
    explicit BoxWatcher(std::string title) : title_(std::move(title)) {}
    void Notify() override {
        GtkWidget* box = shownMessageDialog();
        const bool late = std::chrono::steady_clock::now() > deadline_;
        if (box == nullptr) {
            if (late)
                Stop(); // the test fails on the width; the box stays for the harness to see
            return;
        }
        width = gtk_widget_get_allocated_width(box);
        least = qzBoxTitleWidth::LeastWidth(box, title_);
        // A box just shown may not have its new size yet: wait for it, up to the deadline.
        if (width < least && !late)
            return;
        Stop();
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    }
    int width = 0, least = 0;

  private:
    std::string title_;
    std::chrono::steady_clock::time_point deadline_ =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
};

TEST(MessageBoxWidth, ABoxIsAsWideAsItsTitleWithTheTitleBarsRoom) {
    struct Case {
        const char* title;
        const char* line;
    };
    for (const Case& c : {Case{"USER ERROR", "x"}, Case{"SERVER ERROR", "-"},
                          Case{"LICENSE FILE INSTALLATION FAILURE", "Not copied."}}) {
        qzRealMessageBoxes shown;
        BoxWatcher watcher(c.title);
        watcher.Start(20);
        qzMessage(c.title, &c.line, 1);
        EXPECT_GT(watcher.least, 0) << c.title << ": no box was seen";
        EXPECT_GE(watcher.width, watcher.least) << c.title;
    }
}

} // namespace
