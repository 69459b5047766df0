/*
 * Keeps what the building of a form shares: the owning list of records in creation order, the
 * stack of open containers that points into it, the pending margins and the measuring functions.
 * BeginSimpleWidgets() drops the previous form and puts a new form record on both stacks, and
 * later records go on top. Margins wait until a record takes them. Freeing empties the stacks but
 * leaves pending margins, gap and measuring as they were.
 */
#include "builder/build_state.h"

#include "builder/records.h"
#include "qzapi_wx/src/wxapi.h"

#include <algorithm>
#include <cstdio>

SimpleBuildState& SimpleState() {
    // Set up once, on the first call, so the measuring functions are in place before a caller can
    // read them.
    static SimpleBuildState state = [] {
        SimpleBuildState s;
        s.measuring = SimpleToolkitMeasuring();
        return s;
    }();
    return state;
}

SimpleMeasuring SimpleToolkitMeasuring() {
    return {&qzMetrics, ButtonWidth, LabelWidth, ToggleWidth, TextFieldWidth};
}

void SimpleSetMeasuring(const SimpleMeasuring& measuring) {
    // Copies the pointer to the metrics, not the metrics, so the record behind it must outlive its
    // use here.
    SimpleState().measuring = measuring;
}

const qzMetricsRecord& SimpleMetrics() {
    return *SimpleState().measuring.metrics;
}

SimpleWidget* SimpleTopContainer() {
    const SimpleBuildState& s = SimpleState();
    return s.parentDepth > 0 ? s.parents[s.parentDepth - 1] : nullptr;
}

SimpleWidget* SimpleNewestRecord() {
    const SimpleBuildState& s = SimpleState();
    return s.widgets.empty() ? nullptr : s.widgets.back().get();
}

bool SimplePushParent(SimpleWidget* container) {
    SimpleBuildState& s = SimpleState();
    // With 32 slots the push is refused at depth 31, so at most 31 containers are open at once,
    // the form included.
    if (s.parentDepth >= SimpleParentSlots - 1) {
        std::fputs("Parent stack overflow\n", stdout);
        return false;
    }
    s.parents[s.parentDepth++] = container;
    return true;
}

SimpleWidget* SimplePopParent() {
    SimpleBuildState& s = SimpleState();
    if (s.parentDepth == 0)
        return nullptr;
    SimpleWidget* top = s.parents[--s.parentDepth];
    // Only the stack slot is cleared; the record still belongs to the widget list.
    s.parents[s.parentDepth] = nullptr;
    return top;
}

SimpleWidget* SimplePushRecord(std::unique_ptr<SimpleWidget> record) {
    SimpleBuildState& s = SimpleState();
    SimpleWidget* raw = record.get();
    if (s.widgets.size() >= SimpleWidgetSlots - 1) {
        std::fputs("Widget stack overflow\n", stdout);
        // The list takes 511 records. A later one is kept here so that the returned pointer stays
        // valid and the caller can go on filling it in.
        s.unstacked.push_back(std::move(record));
        return raw;
    }
    s.widgets.push_back(std::move(record));
    return raw;
}

std::unique_ptr<SimpleWidget> SimpleNewRecord(int kind, const char* name) {
    auto record = std::make_unique<SimpleWidget>();
    record->kind = kind;
    record->name = name ? name : "";
    // A tab gets none of these three functions.
    if (kind != SimpleKindTab) {
        record->Move = SimpleMoveRecord;
        record->Show = SimpleShowRecord;
        record->Hide = SimpleHideRecord;
    }
    return record;
}

void SimpleTakeMargins(SimpleWidget* record) {
    SimpleBuildState& s = SimpleState();
    record->marginLeft = s.pendingLeft;
    record->marginRight = s.pendingRight;
    record->marginTop = s.pendingTop;
    record->marginBottom = s.pendingBottom;
    // Resetting makes the margins count for one record only.
    s.pendingLeft = s.pendingRight = s.pendingTop = s.pendingBottom = 0;
}

void FreeSimpleWidgets() {
    SimpleBuildState& s = SimpleState();
    // Emptied before the records are destroyed, so the parent stack never points at freed ones.
    while (SimplePopParent() != nullptr) {
    }
    s.widgets.clear();
    s.unstacked.clear();
}

void BeginSimpleWidgets(qzHandle parent) {
    SimpleBuildState& s = SimpleState();
    FreeSimpleWidgets();
    s.widgets.reserve(SimpleWidgetSlots);
    auto form = SimpleNewRecord(SimpleKindForm, nullptr);
    form->native = parent;
    SimplePushParent(SimplePushRecord(std::move(form)));
}

void FitSimpleWidgets() {
    // This is the innermost open container, so the form is fitted only once the containers inside
    // it are closed.
    const SimpleWidget* top = SimpleTopContainer();
    if (top != nullptr && top->native != nullptr)
        qzSetClientSize(top->native, top->width(), top->height());
}

// Note the order of the parameters: bottom comes before top.
void SimpleNextMargins(int left, int right, int bottom, int top) {
    SimpleBuildState& s = SimpleState();
    s.pendingLeft = std::max(left, 0);
    s.pendingRight = std::max(right, 0);
    s.pendingBottom = std::max(bottom, 0);
    s.pendingTop = std::max(top, 0);
}

void SimpleNextMarginsH(int left, int right) {
    SimpleBuildState& s = SimpleState();
    s.pendingLeft = std::max(left, 0);
    s.pendingRight = std::max(right, 0);
}

void SimpleNextMarginsV(int bottom, int top) {
    SimpleBuildState& s = SimpleState();
    s.pendingBottom = std::max(bottom, 0);
    s.pendingTop = std::max(top, 0);
}

void SimpleStackGaps(int /*horizontal: no effect on layout*/, int vertical) {
    // Zero is a valid gap; a negative value keeps the current one.
    if (vertical >= 0)
        SimpleState().stackGap = vertical;
}
