/*
 * Reads values back as text, for one record or as a listing of all named ones. SimpleValueText
 * takes the record's own value by kind, adds the appended input's text and cuts the result to the
 * limit. A subordinate record answers only when SimpleBeingRead was set on it beforehand, and that
 * read clears the flag, so the mark has to be set anew for each read.
 */
#include "builder/value_text.h"

#include "builder/build_state.h"
#include "builder/records.h"
#include "builder/values.h"

namespace {

bool hasValueKind(int kind) {
    return kind >= SimpleKindTextInput && kind <= SimpleKindMultiList;
}

// Cut at the limit, backing up so a UTF-8 character is never split.
void cutTo(std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return;
    // text[end] is the first byte to go. With limit 5 and a three-byte character in bytes 3 to 5,
    // end backs up from 5 to 3 and the whole character is dropped.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

// Reads a record on behalf of its owner.
std::optional<std::string> readOwned(SimpleWidget* w) {
    w->flags |= SimpleBeingRead;
    return SimpleValueText(w);
}

// The live choice once realized; before that the stored one, so unrealized forms still read.
int currentChoice(SimpleWidget* w) {
    if (w->kind == SimpleKindToggle) {
        const int state = w->GetState ? w->GetState(w) : -1;
        return state >= 0 ? (state != 0) : w->state;
    }
    const int n = w->GetSelection ? w->GetSelection(w) : -1;
    // GetSelection counts items from 1 and choice from 0; a result below 1 falls back to the
    // stored choice.
    return n >= 1 ? n - 1 : w->choice;
}

int storedChoice(const SimpleWidget* w) {
    return w->kind == SimpleKindToggle ? w->state : w->choice;
}

std::string candidateAt(const SimpleWidget* w, int k) {
    if (w->kind == SimpleKindToggle)
        return k == 0 ? w->offValue : w->onValue;
    if (k < 0 || k >= static_cast<int>(w->items.size()))
        return {};
    return SimpleItemValue(w->items[k]);
}

std::string choiceValue(SimpleWidget* w) {
    if (w->paired != nullptr && storedChoice(w) == w->pairedItem) {
        // An empty value on the paired item means that the paired input's text is the value; if
        // that cannot be read, the value is empty.
        if (candidateAt(w, w->pairedItem).empty())
            return readOwned(w->paired).value_or("");
        // A listing then reports the paired input on its own.
        w->paired->flags |= SimpleBeingRead;
    }
    return candidateAt(w, currentChoice(w));
}

std::string listValue(const SimpleWidget* w) {
    const bool markedOnly = (w->flags & SimpleReadSelected) != 0;
    const std::string separator = w->itemSeparator.value_or(" ");
    std::string text;
    // Tracked apart from text, which can still be empty after an item with an empty value: "" and
    // "b" joined by "," give ",b".
    bool first = true;
    for (const SimpleItem& item : w->items) {
        if (markedOnly && !item.selected)
            continue;
        if (!first)
            text += separator;
        text += SimpleItemValue(item);
        first = false;
        if (text.size() > SimpleMaxValueText)
            break; // the rest would be cut anyway
    }
    return text;
}

void addAppended(SimpleWidget* w, std::string& text) {
    const std::string appended = readOwned(w->appended).value_or("");
    w->appended->flags &= ~SimpleBeingRead;
    // A set separator is added even next to an empty part. The default space goes only between two
    // non-empty parts and not after "=": "10" and "mm" give "10 mm", "x=" and "5" give "x=5".
    if (w->appendedSeparator)
        text += *w->appendedSeparator;
    else if (!text.empty() && text.back() != '=' && !appended.empty())
        text += ' ';
    text += appended;
}

} // namespace

const std::string& SimpleItemValue(const SimpleItem& item) {
    return item.value ? *item.value : item.label;
}

std::optional<std::string> SimpleValueText(SimpleWidget* w) {
    if (w == nullptr || !hasValueKind(w->kind))
        return std::nullopt;
    if ((w->flags & SimpleSubordinate) && !(w->flags & SimpleBeingRead))
        return std::nullopt;
    w->flags &= ~SimpleBeingRead;

    std::string text;
    if (w->kind == SimpleKindTextInput) {
        std::optional<std::string> field = w->GetText ? w->GetText(w) : std::nullopt;
        // An unreadable field makes the whole value none, and the appended input is not read.
        if (!field)
            return std::nullopt;
        text = std::move(*field);
    } else if (w->kind == SimpleKindList || w->kind == SimpleKindMultiList) {
        text = listValue(w);
    } else {
        text = choiceValue(w);
    }
    if (w->appended != nullptr)
        addAppended(w, text);
    // Cut after the appended text is added, so the limit holds for the combined value.
    cutTo(text, SimpleMaxValueText);
    return text;
}

std::optional<std::string> SimpleGetValue(const char* name) {
    SimpleWidget* w = SimpleFind(name);
    if (w == nullptr)
        return std::nullopt;
    return SimpleValueText(w);
}

std::string SimpleGetValues(const char* separator) {
    // A separator of exactly one space puts the values in quotes, as in a='1' b='2'; a null one
    // gives a=1, b=2.
    const bool quoted = separator != nullptr && std::string(separator) == " ";
    const std::string joint = separator ? separator : ", ";
    std::string listing;
    for (const auto& record : SimpleState().widgets) {
        if (record->name.empty())
            continue;
        const std::optional<std::string> value = SimpleValueText(record.get());
        if (!value || value->empty())
            continue;
        std::string entry = listing.empty() ? "" : joint;
        entry += record->name + (quoted ? "='" + *value + "'" : "=" + *value);
        // Whole entries only: the listing stops at the first one that does not fit.
        if (listing.size() + entry.size() > SimpleMaxValueListing)
            break;
        listing += entry;
    }
    return listing;
}
