/*
 * Opens and closes boxes, notebooks and tabs, and changes the settings of a container just opened.
 * A Begin pushes a new record on both stacks; the matching End checks the kind of the innermost
 * container, pops it, completes its size and pushes an end marker, so that the contents lie
 * between the two in creation order. A closed box or notebook is placed in the container around
 * it, while a tab only enlarges its notebook. Begins and Ends must therefore nest exactly.
 */
#include "builder/containers.h"

#include "builder/build_state.h"
#include "builder/placement.h"
#include "builder/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The innermost container while nothing has been added to it yet.
SimpleWidget* freshContainer() {
    SimpleWidget* top = SimpleTopContainer();
    // The first record pushed inside becomes the newest, and from then on the settings calls have
    // no effect on this container.
    return top != nullptr && top == SimpleNewestRecord() ? top : nullptr;
}

void setFrame(int style) {
    SimpleWidget* c = freshContainer();
    if (c != nullptr && (c->kind == SimpleKindBox || c->kind == SimpleKindTable))
        c->container.frameStyle = style;
}

int alignWord(const char* word, const char* first, const char* last, int current) {
    if (word == nullptr)
        return current;
    const char* words[] = {first, "center", last};
    // The codes follow the order of the words: 1 for left or top, 2 for center, 3 for right or
    // bottom.
    for (int code = 1; code <= 3; ++code) {
        const char* full = words[code - 1];
        const char abbreviation[2] = {full[0], '\0'};
        // The match is exact and case-sensitive: "r" and "right" give 3, but "Right" or "rig"
        // keeps the current value.
        if (std::strcmp(word, full) == 0 || std::strcmp(word, abbreviation) == 0)
            return code;
    }
    return current;
}

void pushEndMarker(int kind) {
    SimplePushRecord(SimpleNewRecord(kind, nullptr));
}

} // namespace

int SimpleHorizontalAlign(const char* word, int current) {
    return alignWord(word, "left", "right", current);
}

int SimpleVerticalAlign(const char* word, int current) {
    return alignWord(word, "top", "bottom", current);
}

SimpleWidget* SimpleBeginContainer(int kind, const char* name) {
    auto record = SimpleNewRecord(kind, name);
    // A tab takes no margins, so pending ones stay for the next record that does.
    if (kind != SimpleKindTab)
        SimpleTakeMargins(record.get());
    SimpleWidget* c = SimplePushRecord(std::move(record));
    SimplePushParent(c);
    return c;
}

void SimpleFrameAllowance(SimpleWidget* c) {
    const int style = c->container.frameStyle;
    // Sunken or raised takes precedence over framed. Only the far edges move, so the origin and
    // what was placed from it stay put.
    const int grow = (style & (SimpleFrameSunken | SimpleFrameRaised)) ? 4
                     : (style & SimpleFrameFramed)                     ? 7
                                                                       : 0;
    c->x1 += grow;
    c->y1 += grow;
}

void SimpleEnterContainer(SimpleWidget* closed) {
    SimpleWidget* outer = SimpleTopContainer();
    if (outer == nullptr)
        return;
    // In an outer container that is neither flow nor table, nothing is placed.
    if (SimpleIsFlowKind(outer->kind))
        SimplePlaceInFlow(outer, closed);
    else if (outer->kind == SimpleKindTable)
        SimpleAssignCell(outer, closed);
}

SimpleWidget* BeginSimpleBox(const char* name) {
    return SimpleBeginContainer(SimpleKindBox, name);
}

void EndSimpleBox() {
    SimpleWidget* box = SimpleTopContainer();
    // Checked before anything changes, so a mismatch leaves the open containers as they were.
    if (box == nullptr || box->kind != SimpleKindBox) {
        std::fputs("EndSimpleBox() - mismatch - not in Box\n", stdout);
        return;
    }
    pushEndMarker(SimpleKindEndBox);
    SimplePopParent();
    // Both dimensions must be missing; a box with just a width or just a height is left alone. The
    // frame is added afterwards, so an empty sunken box has its far edges moved by 1 + 4 = 5.
    if (box->width() <= 0 && box->height() <= 0) {
        std::printf("EndSimpleBox(\"%s\") - Box is EMPTY!!!\n", box->name.c_str());
        box->x1 += 1;
        box->y1 += 1;
    }
    SimpleFrameAllowance(box);
    SimpleEnterContainer(box);
}

SimpleWidget* BeginNotebook(const char* name) {
    SimpleWidget* nb = SimpleBeginContainer(SimpleKindNotebook, name);
    nb->SetPage = SimpleSetPage;
    nb->GetPage = SimpleGetPage;
    return nb;
}

SimpleWidget* BeginNotebookTab(const char* name, const char* label) {
    SimpleWidget* tab = SimpleBeginContainer(SimpleKindTab, name);
    tab->text = label ? label : "(NULL)";
    return tab;
}

void EndNotebookTab() {
    SimpleWidget* tab = SimpleTopContainer();
    if (tab == nullptr || tab->kind != SimpleKindTab) {
        std::fputs("EndNotebookTab() - mismatch - not in notebook tab\n", stdout);
        return;
    }
    SimplePopParent();
    SimpleWidget* nb = SimpleTopContainer();
    if (nb == nullptr || nb->kind != SimpleKindNotebook) {
        std::fputs("EndNotebookTab() - mismatch - not in notebook\n", stdout);
        return;
    }
    // Pages share the same area, so the notebook grows to the largest extent in each direction:
    // tabs of 200 by 100 and 150 by 180 need 200 by 180.
    nb->x1 = std::max(nb->x1, nb->x0 + tab->width());
    nb->y1 = std::max(nb->y1, nb->y0 + tab->height());
    nb->container.tabs.push_back(tab);
    pushEndMarker(SimpleKindEndTab);
}

void EndNotebook() {
    SimpleWidget* nb = SimpleTopContainer();
    if (nb == nullptr || nb->kind != SimpleKindNotebook) {
        std::fputs("EndNotebook() - mismatch - not in notebook\n", stdout);
        return;
    }
    SimplePopParent();
    const SimpleMeasuring& m = SimpleState().measuring;
    nb->y1 += m.metrics->buttonHeight; // the tab strip
    // The strip must hold the tab labels side by side, each measured as a toggle. With labels of
    // 60 and 70 over a page 100 wide, the strip's 130 wins and x1 becomes x0 + 138.
    int strip = 0;
    for (const SimpleWidget* tab : nb->container.tabs)
        strip += m.ToggleWidth(tab->text);
    nb->x1 = std::max(nb->x1, nb->x0 + strip) + 8;
    // Read after the pop, so this is the container around the notebook. In a flow the notebook is
    // placed before its end marker is pushed, in a table after it.
    SimpleWidget* outer = SimpleTopContainer();
    if (outer != nullptr && SimpleIsFlowKind(outer->kind))
        SimplePlaceInFlow(outer, nb);
    pushEndMarker(SimpleKindEndNotebook);
    if (outer != nullptr && outer->kind == SimpleKindTable)
        SimpleAssignCell(outer, nb);
}

void SimpleContainerMargins(int x, int y) {
    SimpleWidget* c = freshContainer();
    if (c == nullptr)
        return;
    SimpleContainerData& d = c->container;
    if (x >= 0)
        d.marginX = x;
    if (y >= 0)
        d.marginY = y;
    // The cursor has to follow the new margins, or the first widget would be placed by the old
    // ones. Moving it is harmless only because the container is still empty.
    if (SimpleIsFlowKind(c->kind)) {
        d.cursorX = d.marginX;
        d.cursorY = d.marginY;
    }
}

void SimpleColumnSpacing(int n) {
    SimpleWidget* c = freshContainer();
    if (c != nullptr && n >= 0)
        c->container.columnSpacing = n;
}

void SimpleRowSpacing(int n) {
    SimpleWidget* c = freshContainer();
    if (c != nullptr && n >= 0)
        c->container.rowSpacing = n;
}

void SimpleContainerAlign(const char* h, const char* v) {
    SimpleWidget* c = freshContainer();
    if (c == nullptr)
        return;
    // The current code is passed in, so a null or unknown word for one direction does not disturb
    // it.
    c->container.alignH = SimpleHorizontalAlign(h, c->container.alignH);
    c->container.alignV = SimpleVerticalAlign(v, c->container.alignV);
}

// The style is replaced and not combined, so the last of the three frame calls counts.
void SimpleFramed() {
    setFrame(SimpleFrameFramed);
}

void SimpleSunken() {
    setFrame(SimpleFrameSunken);
}

void SimpleRaised() {
    setFrame(SimpleFrameRaised);
}
