// A build state measuring with fixed numbers, so the tests know every pixel.
#pragma once

#include "builder/form_builder.h"

#include <gtest/gtest.h>

#include <string>

// 10 pixels a character: labels exactly, buttons +20, toggles +15; text fields 10 a column.
inline int FixedLabelWidth(const std::string& s) {
    return 10 * static_cast<int>(s.size());
}
inline int FixedButtonWidth(const std::string& s) {
    // "OK" measures 2 * 10 + 20 = 40 pixels.
    return 10 * static_cast<int>(s.size()) + 20;
}
inline int FixedToggleWidth(const std::string& s) {
    return 10 * static_cast<int>(s.size()) + 15;
}
inline int FixedTextFieldWidth(int columns) {
    return 10 * columns;
}

// The seven values all differ, so a layout that takes the wrong metric gives a wrong pixel.
constexpr int LH = 17, BH = 30, MH = 28, TH = 26, CH = 20, GA = 4, GL = 5;

inline const qzMetricsRecord& FixedMetrics() {
    // Static, because the measuring set-up keeps hold of its address through a pointer.
    static const qzMetricsRecord m = [] {
        qzMetricsRecord r;
        r.labelHeight = LH;
        r.buttonHeight = BH;
        r.choiceHeight = MH;
        r.textHeight = TH;
        r.toggleHeight = CH;
        r.gap2Y = GA;
        r.gap2X = GL;
        return r;
    }();
    return m;
}

// A label exactly `width` pixels wide (a multiple of 10).
inline std::string Wide(int width) {
    // Division rounds down: 45 would give four characters, 40 pixels.
    return std::string(static_cast<size_t>(width / 10), 'x');
}

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Measuring, margins and gaps are in place before the form opens, so expected pixels
        // follow from the constants above.
        SimpleSetMeasuring({&FixedMetrics(), FixedButtonWidth, FixedLabelWidth, FixedToggleWidth,
                            FixedTextFieldWidth});
        SimpleNextMargins(0, 0, 0, 0);
        SimpleStackGaps(0, 10);
        BeginSimpleWidgets(nullptr);
    }
    void TearDown() override { FreeSimpleWidgets(); }

    // Runs `describe` and returns what it printed.
    template <class F> std::string Printed(F describe) {
        ::testing::internal::CaptureStdout();
        // GoogleTest permits one stdout capture at a time, so describe must not start another.
        describe();
        return ::testing::internal::GetCapturedStdout();
    }

    // The form is the first record, so this needs an opened form.
    static SimpleWidget* Form() { return SimpleState().widgets.front().get(); }
};

struct Rect {
    int x0, y0, x1, y1;
    bool operator==(const Rect&) const = default;
};
inline Rect RectOf(const SimpleWidget* w) {
    return {w->x0, w->y0, w->x1, w->y1};
}
// Lets a failed comparison print as (0,0)-(40,17) instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}
