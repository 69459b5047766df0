/*
 * Splits the strings that describe labels, items and toggles into the text to show and the
 * settings written into it. Labels carry their gap as spaces, while items and toggles share one
 * bracket parser for their values. A null string is accepted by each of the parsers.
 */
#include "builder/label_arg.h"

#include <string_view>

namespace {

constexpr int pixelsPerSpace = 10;
constexpr size_t maxBracketedItem = 255;

// The part between a leading "[" and the first "]", and what follows; false when not bracketed.
bool splitBracket(std::string_view s, std::string_view& inside, std::string_view& rest) {
    if (s.empty() || s.front() != '[')
        return false;
    const size_t close = s.find(']');
    if (close == std::string_view::npos)
        return false;
    // `close` is at least 1, as the first character is "[", so the length cannot wrap; "[]" gives
    // an empty part.
    inside = s.substr(1, close - 1);
    rest = s.substr(close + 1);
    return true;
}

} // namespace

SimpleLabelArg SimpleParseLabel(const char* label) {
    SimpleLabelArg arg;
    if (label == nullptr)
        return arg;
    const std::string_view s(label);
    const size_t newline = s.find('\n');
    if (newline != std::string_view::npos) {
        arg.text = s.substr(0, newline);
        // "Name\n  " gives "Name" above with a gap of 20. Anything but spaces after the newline is
        // dropped and leaves the gap at its default.
        arg.above = !arg.text.empty();
        const std::string_view after = s.substr(newline + 1);
        const size_t spaces = after.find_first_not_of(' ');
        if (spaces == std::string_view::npos)
            arg.gap = static_cast<int>(after.size()) * pixelsPerSpace;
        return arg;
    }
    const size_t last = s.find_last_not_of(' ');
    // "Name  " keeps 4 characters and has a gap of 20; a label of three spaces has no text and a
    // gap of 30.
    const size_t kept = last == std::string_view::npos ? 0 : last + 1;
    arg.text = s.substr(0, kept);
    arg.gap = static_cast<int>(s.size() - kept) * pixelsPerSpace;
    return arg;
}

SimpleItem SimpleParseItem(const char* item) {
    SimpleItem parsed;
    if (item == nullptr)
        return parsed;
    std::string_view s(item);
    // Cut before the search for "]", so a bracket closing beyond 255 characters is not found and
    // the cut text becomes the label.
    if (!s.empty() && s.front() == '[' && s.size() > maxBracketedItem)
        s = s.substr(0, maxBracketedItem);
    std::string_view inside, rest;
    if (splitBracket(s, inside, rest)) {
        parsed.value = std::string(inside);
        parsed.label = rest;
    } else {
        parsed.label = s;
    }
    return parsed;
}

SimpleToggleText SimpleParseToggleText(const char* text) {
    SimpleToggleText t;
    const std::string_view s(text ? text : "");
    std::string_view inside, rest;
    if (!splitBracket(s, inside, rest)) {
        t.shown = s;
        t.offValue = "off";
        t.onValue = "on";
        return t;
    }
    const size_t bar = inside.find('|');
    // "[no|yes] Send" gives off "no", on "yes" and shows "Send"; without a bar only the on value
    // is set.
    if (bar == std::string_view::npos) {
        t.onValue = inside;
    } else {
        t.offValue = inside.substr(0, bar);
        t.onValue = inside.substr(bar + 1);
    }
    const size_t start = rest.find_first_not_of(' ');
    t.shown = start == std::string_view::npos ? "" : rest.substr(start);
    return t;
}
