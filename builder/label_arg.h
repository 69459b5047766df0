// The texts widget creators take: the label argument, item strings and toggle texts.
#pragma once

#include "builder/simple_widget.h"

#include <string>

struct SimpleLabelArg {
    std::string text; // empty: no label
    bool above = false;
    int gap = 0; // right of a label on the left; otherwise the indent
};

// "Text\n   ": above, indent 10 per space after the newline (0 if anything else follows).
// "Text  ": left, 10 pixels of gap per trailing space; "  ": no label, indent 20.
SimpleLabelArg SimpleParseLabel(const char* label);

// "[value]label" has a value (possibly empty); any other string is its own label.
SimpleItem SimpleParseItem(const char* item);

struct SimpleToggleText {
    std::string shown, offValue, onValue;
};
// "[off|on] shown", "[on] shown" (off is ""), or a plain text with "off" and "on".
SimpleToggleText SimpleParseToggleText(const char* text);
