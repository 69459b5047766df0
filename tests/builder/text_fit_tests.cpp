// Text fits the form's controls at every text size and screen scale: each realized control is
// at least as high as a stock GTK widget of its kind holding the same text on the same display.
// GTK reads the settings when it starts, so each one runs in a child with its own app.
#include "builder/form_builder.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/widget.h"
#include "qzapi_wx/src/wxapi.h"
#include "tests/support/gui/gui_harness.h"

#include <wx/choice.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kText[] = "Agjpqy";

// The stock widget of a kind, holding kText, as GTK sizes it in a window of its own.
GtkWidget* stockWidget(const std::string& kind) {
    if (kind == "text field") {
        GtkWidget* entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), kText);
        return entry;
    }
    if (kind == "button")
        return gtk_button_new_with_label(kText);
    if (kind == "option menu") {
        GtkWidget* combo = gtk_combo_box_text_new();
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), kText);
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
        return combo;
    }
    if (kind == "check box")
        return gtk_check_button_new_with_label(kText);
    return gtk_label_new(kText);
}

int stockHeight(const std::string& kind) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* widget = stockWidget(kind);
    gtk_container_add(GTK_CONTAINER(window), widget);
    gtk_widget_show(widget);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(widget, &minimum, &natural);
    gtk_widget_destroy(window);
    return natural;
}

// The wx window that shows the record's text: an option menu's choice sits in its container.
wxWindow* shownWindow(SimpleWidget* record) {
    wxWindow* window = record->native->window;
    for (wxWindow* child : window->GetChildren())
        if (dynamic_cast<wxChoice*>(child) != nullptr)
            return child;
    return window;
}

// The height GTK gave the control once it has allocated what wx asked for.
int allocatedHeight(wxWindow* window) {
    GtkWidget* widget = window->GetHandle();
    qzWaitFor([&] {
        return gtk_widget_get_mapped(widget) &&
               gtk_widget_get_allocated_height(widget) == window->GetSize().y;
    });
    return gtk_widget_get_allocated_height(widget);
}

// In the child: one control of each kind, labels on the left, in a shown frame; one line
// "FIT kind allocated stock" a kind on standard error.
void reportHeights() {
    SimpleSetMeasuring(SimpleToolkitMeasuring());
    qzHandle frame = qzCreateFrame(nullptr, "fit", 700, 400);
    qzPosition fill{0, 0, 0, 0, QZ_PIXEL, 100};
    BeginSimpleWidgets(qzCreateForm(frame, "form", &fill));
    const std::map<std::string, SimpleWidget*> records{
        {"text field", SimpleTextInput("field", "Field  ", 12)},
        {"button", SimpleButton("button", "Button  ", kText)},
        {"option menu", SimpleOptionMenuV("menu", "Menu  ", kText, "second", nullptr)},
        {"check box", SimpleToggle("toggle", "Toggle  ", kText)},
        {"label", SimpleLabel("label", kText)},
    };
    records.at("text field")->SetText(records.at("text field"), kText);
    FitSimpleWidgets();
    EndSimpleWidgets();
    qzManage(frame);
    for (const auto& [kind, record] : records)
        std::fprintf(stderr, "FIT %s|%d|%d\n", kind.c_str(), allocatedHeight(shownWindow(record)),
                     stockHeight(kind));
}

struct Heights {
    int allocated = 0, stock = 0;
};

std::map<std::string, Heights> parseHeights(const std::string& output) {
    std::map<std::string, Heights> result;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("FIT ", 0) != 0)
            continue;
        const size_t a = line.find('|'), b = line.rfind('|');
        result[line.substr(4, a - 4)] = {std::stoi(line.substr(a + 1, b - a - 1)),
                                         std::stoi(line.substr(b + 1))};
    }
    return result;
}

struct Setting {
    const char* variable;
    const char* value;
};

void PrintTo(const Setting& s, std::ostream* out) {
    *out << s.variable << "=" << s.value;
}

class TextFit : public testing::TestWithParam<Setting> {};

TEST_P(TextFit, EveryControlIsAsHighAsAStockWidget) {
    const Setting s = GetParam();
    const std::string name = std::string(s.variable) + "=" + s.value;
    setenv(s.variable, s.value, 1);
    const qzChildResult child = qzRunInChild(name, reportHeights);
    unsetenv(s.variable);
    ASSERT_EQ(child.exitCode, 0) << child.errorOutput;
    const std::map<std::string, Heights> heights = parseHeights(child.errorOutput);
    EXPECT_EQ(heights.size(), 5u) << child.errorOutput;
    for (const auto& [kind, h] : heights)
        EXPECT_GE(h.allocated, h.stock)
            << "the " << kind << " is " << h.allocated << " px high, a stock one " << h.stock;
}

INSTANTIATE_TEST_SUITE_P(TextSizesAndScales, TextFit,
                         testing::Values(Setting{"GDK_DPI_SCALE", "1"},
                                         Setting{"GDK_DPI_SCALE", "1.25"},
                                         Setting{"GDK_DPI_SCALE", "1.5"},
                                         Setting{"GDK_DPI_SCALE", "2"}, Setting{"GDK_SCALE", "2"}),
                         [](const testing::TestParamInfo<Setting>& info) {
                             std::string name =
                                 std::string(info.param.variable) + "_" + info.param.value;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

} // namespace
