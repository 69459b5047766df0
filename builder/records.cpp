/*
 * Keeps a record's hidden flag and the managed state of its two toolkit handles in step. Showing
 * and hiding through an owner recurses along the paired and appended links, while the calls by
 * name touch one record alone. Name lookups scan the build state's records in order, so the first
 * match wins over later duplicates. Notebook pages are converted between the caller's 1-based
 * numbers and the stored 0-based one.
 */
#include "builder/records.h"

#include "builder/build_state.h"
#include "qzapi_wx/src/notebook.h"
#include "qzapi_wx/src/wxapi.h"

#include <algorithm>

namespace {

// Null handles are skipped here so records that were never realized stay off the toolkit.
void manage(qzHandle handle, bool show) {
    if (handle == nullptr)
        return;
    if (show)
        qzManage(handle);
    else
        qzUnmanage(handle);
}

// The flag is written even when both handles are null, so a record hidden before realization
// remembers it.
void showHandles(SimpleWidget* w, bool show) {
    if (show)
        w->flags &= ~SimpleHidden;
    else
        w->flags |= SimpleHidden;
    manage(w->labelNative, show);
    manage(w->native, show);
}

bool isToggleKind(const SimpleWidget* w) {
    return w->kind == SimpleKindToggle;
}

bool skippedByFind(int kind) {
    return kind == SimpleKindEndBox || kind == SimpleKindEndNotebook || kind == SimpleKindEndTab ||
           kind == SimpleKindEndTable || kind == SimpleKindEmptyCell ||
           kind == SimpleKindBrowseFile || kind == SimpleKindBrowseDirectory ||
           kind == SimpleKindListEdit;
}

SimpleWidget* findWithWidget(const char* name) {
    SimpleWidget* w = SimpleFind(name);
    return w != nullptr && SimpleHasToolkitWidget(w->kind) ? w : nullptr;
}

} // namespace

void SimpleMoveRecord(SimpleWidget* w, int x, int y) {
    const int width = w->width(), height = w->height();
    w->x0 = x;
    w->y0 = y;
    w->x1 = x + width;
    w->y1 = y + height;
}

// A paired input is shown only while the stored state or choice equals its item; otherwise it is
// left as it was, not hidden.
void SimpleForceShow(SimpleWidget* w) {
    showHandles(w, true);
    if (w->paired != nullptr) {
        const int current = isToggleKind(w) ? w->state : w->choice;
        if (current == w->pairedItem)
            SimpleForceShow(w->paired);
    }
    if (w->appended != nullptr)
        SimpleForceShow(w->appended);
}

void SimpleForceHide(SimpleWidget* w) {
    showHandles(w, false);
    if (w->paired != nullptr)
        SimpleForceHide(w->paired);
    if (w->appended != nullptr)
        SimpleForceHide(w->appended);
}

void SimpleShowRecord(SimpleWidget* w) {
    if ((w->flags & (SimplePaired | SimpleAppended)) == 0)
        SimpleForceShow(w);
}

void SimpleHideRecord(SimpleWidget* w) {
    if ((w->flags & (SimplePaired | SimpleAppended)) == 0)
        SimpleForceHide(w);
}

// current is compared but not stored, and a later SimpleForceShow goes by the stored state or
// choice, so the caller has to keep those up to date.
void SimpleFollowChoice(SimpleWidget* w, int current) {
    if (w->paired == nullptr)
        return;
    if (current == w->pairedItem)
        SimpleForceShow(w->paired);
    else
        SimpleForceHide(w->paired);
}

void SimpleSetPage(SimpleWidget* nb, int page) {
    const int tabs = static_cast<int>(nb->container.tabs.size());
    // The lower bound is applied last: with 3 tabs, page 9 becomes 3 and is stored as 2; with no
    // tabs the page becomes 1, 0 is stored and the toolkit is not called.
    page = std::max(std::min(page, tabs), 1);
    nb->container.currentPage = page - 1;
    if (nb->native != nullptr && tabs > 0)
        qzSetNotebookPage(nb->native, page - 1);
}

int SimpleGetPage(SimpleWidget* nb) {
    return nb->container.currentPage + 1;
}

SimpleWidget* SimpleFind(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const auto& w : SimpleState().widgets)
        if (!skippedByFind(w->kind) && w->name == name)
            return w.get();
    return nullptr;
}

SimpleWidget* SimpleShow(const char* name) {
    SimpleWidget* w = findWithWidget(name);
    if (w != nullptr)
        showHandles(w, true);
    return w;
}

SimpleWidget* SimpleHide(const char* name) {
    SimpleWidget* w = findWithWidget(name);
    if (w != nullptr)
        showHandles(w, false);
    return w;
}

int SimpleIsShown(const char* name) {
    const SimpleWidget* w = findWithWidget(name);
    if (w == nullptr)
        return -1;
    // Once there is a handle the toolkit's managed state decides, the label's before the widget's;
    // the flag counts only without any handle.
    const qzHandle shown = w->labelNative != nullptr ? w->labelNative : w->native;
    if (shown == nullptr)
        return (w->flags & SimpleHidden) ? 0 : 1;
    return qzIsManaged(shown) ? 1 : 0;
}

void SimpleRename(SimpleWidget* w, const char* name) {
    if (w != nullptr && SimpleHasToolkitWidget(w->kind))
        w->name = name ? name : "";
}
