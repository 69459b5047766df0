// Control sizes measured once at start-up; the form builder lays out every form from them.
#pragma once

#include <wx/font.h>

#include <string>

struct qzMetricsRecord {
    double unitX = 0, unitY = 0; // dialog units: average character width / 4, height / 8
    int buttonHeight = 0, buttonMinWidth = 0, buttonPadding = 0;
    int labelHeight = 0;
    int choiceHeight = 0;
    int textHeight = 0, textPadding = 0;
    int toggleHeight = 0, toggleIndicatorWidth = 0;
    int menuBarHeight = 0;
    int gap8Y = 0, gap8X = 0, gap2Y = 0, gap2X = 0, gap1Y = 0, gap4X = 0, gap4Y = 0;
    int textLabelOffset = 0, choiceLabelOffset = 0;
};

extern qzMetricsRecord qzMetrics;

// Measures every field on a hidden window that is destroyed before returning.
void qzMeasureMetrics();

// Widths of texts in the fonts the sample controls had, with the controls' own padding.
int ButtonWidth(const std::string& label);
int LabelWidth(const std::string& text);
int ToggleWidth(const std::string& label);
int TextFieldWidth(int columns);
int NumberFieldWidth(int columns);

// Releases the drawing context the measuring functions keep for the top window.
void qzForgetMeasuringContext();

// The font TextFieldWidth measures with; every new text field makes it a copy of its own.
void qzSetTextMeasureFont(const wxFont& font);
