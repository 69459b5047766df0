/*
 * Keeps the map from wx window ids to widgets and takes a widget from binding to release.
 * qzBindWidget enters the widget and notes its id and top-level state; qzReleaseWidget relies on
 * these notes instead of asking a window that may be half destroyed. Lookups by id or by window go
 * through the same map.
 */
#include "qzapi_wx/src/widget.h"

#include "qzapi_wx/src/app.h"
#include "qzapi_wx/src/errors.h"

#include <unordered_map>

namespace {

// wx window id -> widget; windows get distinct negative ids from wx.
std::unordered_map<int, qzHandle>& widgetIdMap() {
    static std::unordered_map<int, qzHandle> map;
    return map;
}

bool appExiting() {
    const qzwxApp* app = qzGetApp();
    return app != nullptr && app->exiting;
}

} // namespace

void qzReleaseWidget(qzWidget* widget) {
    if (widget->released)
        return;
    // Set before the callback runs, so that a nested release and the later base destructor both
    // return at once.
    widget->released = true;
    if (auto* w = dynamic_cast<qzWindowWidget*>(widget))
        w->ownedObject.reset();
    const qzCallbackPair callback = widget->destroyCallback;
    if (callback.function != nullptr && !appExiting()) {
        if (widget->boundTopLevel) {
            qzCallbackRecord record;
            record.word[0] = qzReasonWindowClosed;
            record.word[1] = 1;
            callback.function(widget, callback.clientData, &record);
        } else {
            callback.function(widget, callback.clientData, nullptr);
        }
    }
    widget->ownedObjects.clear();
    const auto it = widgetIdMap().find(widget->boundId);
    // An id bound again later belongs to the newer widget, whose entry must stay.
    if (it != widgetIdMap().end() && it->second == widget)
        widgetIdMap().erase(it);
}

// A fallback only: by now the concrete parts are gone and virtual calls reach qzWidget.
qzWidget::~qzWidget() {
    // Here the cast to qzWindowWidget yields null, so ownedObject, already destroyed with its
    // class, is not touched.
    qzReleaseWidget(this);
}

void qzWidget::SetXResVal(int, qzWord) {
    qzRuntimeError("Unhandled SetXResVal!");
}

void qzWidget::GetXResVal(int, qzWord*) {
    qzRuntimeError("Unhandled GetXResVal!");
}

void qzBindWidget(qzWidget* widget, wxWindow* window) {
    widget->window = window;
    widget->boundId = window->GetId();
    widget->boundTopLevel = window->IsTopLevel();
    widgetIdMap()[widget->boundId] = widget;
    const qzwxApp* app = qzGetApp();
    if (app != nullptr && app->defaultFont.IsOk())
        window->SetFont(app->defaultFont);
}

qzHandle qzFindWidgetById(int id, bool complain) {
    if (!qzToolkitActive())
        return nullptr;
    const auto it = widgetIdMap().find(id);
    if (it != widgetIdMap().end())
        return it->second;
    if (complain)
        qzRuntimeError("Sought ID not found in map!");
    return nullptr;
}

qzHandle qzWidgetOfWindow(wxWindow* window) {
    if (window == nullptr)
        return nullptr;
    const qzHandle w = qzFindWidgetById(window->GetId(), false);
    // A window the toolkit did not create may carry a mapped id, so the pointer must match too.
    return w != nullptr && w->window == window ? w : nullptr;
}

size_t qzWidgetCount() {
    return widgetIdMap().size();
}

qzCallbackPair qzCopyCallbackPair(qzWord value) {
    const auto* pair = reinterpret_cast<const qzCallbackPair*>(value);
    return pair != nullptr ? *pair : qzCallbackPair{};
}
