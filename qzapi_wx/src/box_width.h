// Message boxes at least as wide as their titles.
#pragma once

#include <string>

// While one exists, a native message box titled title that is shown is made at least as wide
// as the title in the dialog's own font, plus the title bar's room for its buttons: window
// managers cut a title that does not fit, and a box is otherwise sized to its lines alone.
class qzBoxTitleWidth {
  public:
    explicit qzBoxTitleWidth(std::string title);
    ~qzBoxTitleWidth();
    qzBoxTitleWidth(const qzBoxTitleWidth&) = delete;
    qzBoxTitleWidth& operator=(const qzBoxTitleWidth&) = delete;

    // The least width of a box with this title, measured on the box's widget (a GtkWidget).
    static int LeastWidth(void* widget, const std::string& title);

  private:
    std::string title_;
    unsigned long hook_ = 0;
};
