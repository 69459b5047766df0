// The one global build state: the stacks, the pending margins, the gap and the metrics the
// layout is computed from.
#pragma once

#include "builder/simple_widget.h"
#include "qzapi_wx/src/metrics.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

constexpr int SimpleParentSlots = 32;
constexpr int SimpleWidgetSlots = 512;

// The metrics and measuring functions the layout uses; the toolkit's by default, fixed ones
// in tests so the arithmetic is known.
struct SimpleMeasuring {
    const qzMetricsRecord* metrics = nullptr;
    int (*ButtonWidth)(const std::string& label) = nullptr;
    int (*LabelWidth)(const std::string& text) = nullptr;
    int (*ToggleWidth)(const std::string& label) = nullptr;
    int (*TextFieldWidth)(int columns) = nullptr;
};

struct SimpleBuildState {
    // One slot of each stack stays free for the terminator of the original layout.
    std::array<SimpleWidget*, SimpleParentSlots> parents{};
    int parentDepth = 0;
    std::vector<std::unique_ptr<SimpleWidget>> widgets; // creation order; the first is the form
    // Records that found the widget stack full: never realized or found, released with the rest.
    std::vector<std::unique_ptr<SimpleWidget>> unstacked;
    int pendingLeft = 0, pendingRight = 0, pendingTop = 0, pendingBottom = 0;
    int stackGap = 10;
    SimpleMeasuring measuring;
};

SimpleBuildState& SimpleState();

SimpleMeasuring SimpleToolkitMeasuring();
void SimpleSetMeasuring(const SimpleMeasuring& measuring);
const qzMetricsRecord& SimpleMetrics();

// Form.
void BeginSimpleWidgets(qzHandle parent);
void FitSimpleWidgets();
void FreeSimpleWidgets();

// Pending margins; a value <= 0 sets that margin to 0.
void SimpleNextMargins(int left, int right, int bottom, int top);
void SimpleNextMarginsH(int left, int right);
void SimpleNextMarginsV(int bottom, int top);
void SimpleStackGaps(int horizontal, int vertical);

// The stacks. A push that does not fit prints the overflow message and returns false.
SimpleWidget* SimpleTopContainer();
SimpleWidget* SimpleNewestRecord();
bool SimplePushParent(SimpleWidget* container);
SimpleWidget* SimplePopParent();
SimpleWidget* SimplePushRecord(std::unique_ptr<SimpleWidget> record);
std::unique_ptr<SimpleWidget> SimpleNewRecord(int kind, const char* name);
void SimpleTakeMargins(SimpleWidget* record);
