// Writing a value from text: each record takes what it can of the text, deciding with checks
// that change nothing and applying only once the whole match is known.
#include "builder/records.h"
#include "builder/value_text.h"
#include "builder/values.h"

#include <string_view>
#include <vector>

namespace {

// Both modes run the same matching; only Apply calls the records' setters.
enum class Mode { Check, Apply };

// Returns the number of characters taken, which on success is the whole text passed in, or -1 when
// it does not fit. An empty text that fits gives 0, so callers test for a negative result.
int match(SimpleWidget* w, std::string_view text, Mode mode);

bool accepts(SimpleWidget* w, std::string_view text) {
    return match(w, text, Mode::Check) >= 0;
}

int length(std::string_view text) {
    return static_cast<int>(text.size());
}

// A blank separator is none, "" or " ".
bool isBlank(const std::optional<std::string>& s) {
    return !s || s->empty() || *s == " ";
}

struct Split {
    std::string_view own, rest;
    int restStart = 0;
};

// Where the record's own part ends and its appended input's part begins.
std::optional<Split> splitForAppended(SimpleWidget* w, std::string_view text) {
    SimpleWidget* a = w->appended;
    const bool blank = isBlank(w->appendedSeparator);
    const std::string separator = blank ? " " : *w->appendedSeparator;
    // Separators are tried from the left, and the first whose remainder the appended input accepts
    // wins. For "10 5 mm" with an appended menu offering only "mm", the rest "5 mm" is refused and
    // "mm" accepted, giving own "10 5" and restStart 5.
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + 1)) {
        const std::size_t restStart = at + separator.size();
        if (accepts(a, text.substr(restStart)))
            return Split{text.substr(0, at), text.substr(restStart), static_cast<int>(restStart)};
    }
    // A blank separator may be missing: the record keeps the whole text if the appended input
    // accepts an empty one, else the appended input is offered all of it. A non-blank separator
    // has to be present.
    if (blank && accepts(a, ""))
        return Split{text, "", length(text)};
    if (blank && accepts(a, text))
        return Split{"", text, 0};
    return std::nullopt;
}

void setText(SimpleWidget* w, std::string_view text) {
    if (w->SetText)
        w->SetText(w, std::string(text).c_str());
}

void setItems(SimpleWidget* w, std::string_view text) {
    if (w->ClearItems)
        w->ClearItems(w);
    const std::string separator = w->itemSeparator.value_or(" ");
    std::size_t start = 0;
    // start equals the size when the text ends in a separator; that last piece is empty and
    // dropped like any other, so "a,,b," split at commas gives a and b.
    while (start <= text.size()) {
        std::size_t end = separator.empty() ? std::string_view::npos : text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string piece(text.substr(start, end - start));
        if (!piece.empty() && w->InsertItem)
            w->InsertItem(w, 0, piece.c_str());
        // With an empty separator the whole text is one piece, and the step of 1 moves start past
        // the end; a step of 0 would loop forever.
        start = end + (separator.empty() ? 1 : separator.size());
    }
}

// Text inputs and lists: with an appended input the text is split between them.
int matchSplit(SimpleWidget* w, std::string_view text, Mode mode,
               void (*set)(SimpleWidget*, std::string_view)) {
    if (w->appended == nullptr) {
        if (mode == Mode::Apply)
            set(w, text);
        return length(text);
    }
    const std::optional<Split> split = splitForAppended(w, text);
    if (!split)
        return -1;
    if (mode == Mode::Apply)
        set(w, split->own);
    const int taken = match(w->appended, split->rest, mode);
    return taken < 0 ? -1 : split->restStart + taken;
}

// The order matters: the index is a toggle's state (0 off, 1 on) or an item's 0-based choice, and
// is compared with pairedItem and handed to the setters.
std::vector<std::string> candidates(const SimpleWidget* w) {
    if (w->kind == SimpleKindToggle)
        return {w->offValue, w->onValue};
    std::vector<std::string> all;
    for (const SimpleItem& item : w->items)
        all.push_back(SimpleItemValue(item));
    return all;
}

// A non-empty candidate followed by more text fits only when the appended input takes the rest.
bool qualifies(SimpleWidget* w, std::string_view text, const std::string& c) {
    if (!text.starts_with(c))
        return false;
    if (c.empty() || text.size() == c.size())
        return true;
    if (w->appended == nullptr)
        return false;
    const std::string separator = isBlank(w->appendedSeparator) ? " " : *w->appendedSeparator;
    const std::string_view after = text.substr(c.size());
    return after.starts_with(separator) && accepts(w->appended, after.substr(separator.size()));
}

int longestCandidate(SimpleWidget* w, std::string_view text) {
    const std::vector<std::string> all = candidates(w);
    int best = -1;
    // On equal lengths the earlier candidate stays, and an empty one wins only when no longer one
    // qualifies.
    for (int k = 0; k < static_cast<int>(all.size()); ++k)
        if (qualifies(w, text, all[k]) && (best < 0 || all[k].size() > all[best].size()))
            best = k;
    return best;
}

int matchChoice(SimpleWidget* w, std::string_view text, Mode mode) {
    const int k = longestCandidate(w, text);
    if (k < 0)
        return -1;
    const std::string candidate = candidates(w)[k];
    int n = length(candidate);

    // The paired input takes text only when its item has an empty value; an item with a value of
    // its own leaves the paired input unchanged.
    const bool pairedTakes = w->paired != nullptr && k == w->pairedItem && candidate.empty();
    const int pairedStart = n;
    int pairedTaken = 0;
    if (pairedTakes) {
        pairedTaken = match(w->paired, text.substr(n), Mode::Check);
        if (pairedTaken < 0)
            return -1;
        n += pairedTaken;
    }
    // A blank separator is expected only between a value and further text: for "10 mm" with
    // candidate "10", n is 2, the appended part starts at 3 and its 2 characters make n 5. A
    // non-blank separator must be present even when nothing follows the value.
    const int appendedStart = [&] {
        if (w->appended == nullptr)
            return n;
        std::string separator;
        if (!isBlank(w->appendedSeparator))
            separator = *w->appendedSeparator;
        else if (n > 0 && n < length(text))
            separator = " ";
        if (!text.substr(n).starts_with(separator))
            return -1;
        return n + length(separator);
    }();
    if (appendedStart < 0)
        return -1;
    if (w->appended != nullptr) {
        const int taken = match(w->appended, text.substr(appendedStart), Mode::Check);
        if (taken < 0)
            return -1;
        n = appendedStart + taken;
    } else if (n < length(text)) {
        return -1;
    }

    // Every part has been matched by now, so no setter runs for a text that fails further on.
    // SetState takes the 0-based index and SetSelection a 1-based item number, hence k + 1.
    if (mode == Mode::Apply) {
        if (w->kind == SimpleKindToggle && w->SetState)
            w->SetState(w, k);
        else if (w->kind != SimpleKindToggle && w->SetSelection)
            w->SetSelection(w, k + 1);
        if (pairedTakes)
            match(w->paired, text.substr(pairedStart, pairedTaken), Mode::Apply);
        if (w->appended != nullptr)
            match(w->appended, text.substr(appendedStart), Mode::Apply);
    }
    return n;
}

int match(SimpleWidget* w, std::string_view text, Mode mode) {
    switch (w->kind) {
    case SimpleKindTextInput:
        return matchSplit(w, text, mode, setText);
    case SimpleKindRadioBox:
    case SimpleKindOptionMenu:
    case SimpleKindToggle:
        return matchChoice(w, text, mode);
    case SimpleKindList:
    case SimpleKindMultiList:
        return matchSplit(w, text, mode, setItems);
    default:
        return -1;
    }
}

} // namespace

int SimpleSetValue(const char* name, const char* text) {
    SimpleWidget* w = SimpleFind(name);
    if (w == nullptr)
        return -1;
    // A null text counts as empty. The Check pass comes first so that a text that does not fit
    // leaves the record and its paired and appended inputs unchanged.
    const std::string_view value = text ? text : "";
    if (match(w, value, Mode::Check) < 0)
        return -1;
    return match(w, value, Mode::Apply);
}
