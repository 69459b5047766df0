/*
 * Walks the records in creation order and turns them into toolkit widgets. A container record
 * creates its widget and goes on the parent stack, so the records after it are created inside it;
 * its end record pops it and settles whether it is shown. The stack alone says where a widget
 * belongs, so pushes and pops must stay matched. Plain widgets go to SimpleRealizeWidget, while
 * browse and list edit records just run their Attach. Notebooks also get a callback that keeps the
 * current page in the record.
 */
#include "builder/realize_records.h"

#include "builder/accessible_names.h"
#include "builder/build_state.h"
#include "builder/realize.h"
#include "builder/realize_widgets.h"
#include "builder/records.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/notebook.h"
#include "qzapi_wx/src/position.h"
#include "qzapi_wx/src/qzwindows.h"
#include "qzapi_wx/src/wxapi.h"

#include <cstdio>

namespace {

qzHandle topNative() {
    return SimpleTopContainer()->native;
}

qzPosition rectOf(const SimpleWidget* w, std::int32_t flags = 0) {
    return SimplePixelPosition(w->x0, w->y0, w->width(), w->height(), flags);
}

// A hidden widget is managed first and then unmanaged again. One that was not created is skipped.
void showUnlessHidden(const SimpleWidget* w) {
    if (w->native == nullptr)
        return;
    qzManage(w->native);
    if (w->flags & SimpleHidden)
        qzUnmanage(w->native);
}

void realizeBox(SimpleWidget* w) {
    qzPosition at = rectOf(w, w->container.frameStyle);
    w->native = qzCreateForm(topNative(), w->name.c_str(), &at);
    SimplePushParent(w);
}

// One horizontal line through the middle of every separator row.
void realizeSeparatorLines(SimpleWidget* table) {
    const SimpleContainerData& t = table->container;
    for (size_t row = 0; row * t.columns < t.cells.size(); ++row) {
        const SimpleCell& first = t.cells[row * t.columns];
        if (first.widget == nullptr || first.widget->kind != SimpleKindSeparator)
            continue;
        const SimpleCell& last = t.cells[row * t.columns + t.columns - 1];
        // The line starts at the middle of the row: a row from 40 to 60 puts it at 50, 2 pixels
        // high. It is a child of the table, and SimpleRealizeWidget later passes over the
        // separator record itself.
        qzPosition at = SimplePixelPosition(first.x0, first.y0 + (first.y1 - first.y0) / 2,
                                            last.x1 - first.x0, 2, QZ_HORIZONTAL);
        first.widget->native = qzCreateSeparator(table->native, "", &at);
        if (first.widget->native != nullptr)
            qzManage(first.widget->native);
    }
}

void realizeTable(SimpleWidget* w) {
    if (w->container.cells.empty()) {
        std::printf("RealizeSimpleTable(\"%s\"): Failed for EMPTY TABLE!!!\n", w->name.c_str());
        return;
    }
    qzPosition at = rectOf(w, w->container.frameStyle);
    w->native = qzCreateForm(topNative(), w->name.c_str(), &at);
    realizeSeparatorLines(w);
    SimplePushParent(w);
}

void pageChanged(qzHandle, qzWord data, qzCallbackRecord* record) {
    auto* nb = reinterpret_cast<SimpleWidget*>(data);
    // Other reasons are ignored, since word[1] is read as a page handle for this one alone.
    if (record == nullptr || record->word[0] != qzReasonPageChanged)
        return;
    const auto page = reinterpret_cast<qzHandle>(record->word[1]);
    const auto& tabs = nb->container.tabs;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i]->native != page)
            continue;
        // The stored page counts from 0 and the handler's from 1: the second tab has index 1 and
        // is reported as 2.
        const int index = static_cast<int>(i);
        // A report of the page that is already current is dropped, so the handler hears about
        // changes only.
        if (index == nb->container.currentPage)
            return;
        // The handler still sees the page being left as current.
        if (nb->OnPageChange != nullptr)
            nb->OnPageChange(nb, index + 1);
        nb->container.currentPage = index;
        return;
    }
}

void realizeNotebook(SimpleWidget* w) {
    const qzPosition at = rectOf(w);
    const qzCallbackPair changed{pageChanged, reinterpret_cast<qzWord>(w)};
    w->native = qzCreateNotebook(topNative(), w->name.c_str(), &at, &changed);
    SimplePushParent(w);
}

void realizeTab(SimpleWidget* w) {
    // Just the size of the tab's record is used; its page starts at 0, 0 whatever x0 and y0 hold.
    const qzPosition at = SimplePixelPosition(0, 0, w->width(), w->height());
    w->native = qzAddNotebookPage(topNative(), w->text.c_str(), &at);
    SimplePushParent(w);
}

void endTab() {
    const SimpleWidget* tab = SimplePopParent();
    if (tab != nullptr && tab->native != nullptr && (tab->flags & SimpleHidden))
        qzUnmanage(tab->native);
}

void endNotebook() {
    SimpleWidget* nb = SimplePopParent();
    if (nb == nullptr || nb->native == nullptr)
        return;
    qzManage(nb->native);
    // The tabs between the notebook and its end record have been handled by now, so the starting
    // page can be chosen. A stored 0 becomes page 1. Hiding comes last, after the notebook has
    // been managed and its page set.
    SimpleSetPage(nb, nb->container.currentPage + 1);
    if (nb->flags & SimpleHidden)
        qzUnmanage(nb->native);
}

void endTable() {
    // An empty table was never pushed, so its end leaves the enclosing container alone.
    SimpleWidget* top = SimpleTopContainer();
    if (top == nullptr || top->kind != SimpleKindTable)
        return;
    SimplePopParent();
    showUnlessHidden(top);
}

void realizeRecord(SimpleWidget* w) {
    switch (w->kind) {
    case SimpleKindBox:
        realizeBox(w);
        break;
    case SimpleKindTable:
        realizeTable(w);
        break;
    case SimpleKindNotebook:
        realizeNotebook(w);
        break;
    case SimpleKindTab:
        realizeTab(w);
        break;
    case SimpleKindEndBox:
        showUnlessHidden(SimplePopParent());
        break;
    case SimpleKindEndTable:
        endTable();
        break;
    case SimpleKindEndTab:
        endTab();
        break;
    case SimpleKindEndNotebook:
        endNotebook();
        break;
    // These kinds create no widget in this pass. A list edit is recorded after its trigger was
    // described, so in creation order the trigger has had its turn when Attach looks for its
    // native widget.
    case SimpleKindBrowseFile:
    case SimpleKindBrowseDirectory:
    case SimpleKindListEdit:
        if (w->Attach != nullptr)
            w->Attach(w);
        break;
    default:
        SimpleRealizeWidget(w, topNative());
        break;
    }
}

} // namespace

void RealizeSimpleForm() {
    const auto& widgets = SimpleState().widgets;
    // Record 0 is the form. It is the one entry on the parent stack when EndSimpleWidgets starts
    // the pass, so topNative() begins with it.
    for (size_t i = 1; i < widgets.size(); ++i)
        realizeRecord(widgets[i].get());
    // Comes after the loop, when the widgets of all records have been handled.
    SimpleNameWidgets();
}
