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

qzWidget::~qzWidget() {
    if (destroyCallback.function != nullptr && !appExiting()) {
        if (boundTopLevel) {
            qzCallbackRecord record;
            record.word[0] = qzReasonWindowClosed;
            record.word[1] = 1;
            destroyCallback.function(this, destroyCallback.clientData, &record);
        } else {
            destroyCallback.function(this, destroyCallback.clientData, nullptr);
        }
    }
    ownedObjects.clear();
    const auto it = widgetIdMap().find(boundId);
    if (it != widgetIdMap().end() && it->second == this)
        widgetIdMap().erase(it);
}

void qzWidget::SetXResVal(int, qzWord) {
    qzRuntimeError("Unhandled SetXResVal!");
}

void qzWidget::GetXResVal(int, qzWord*) {
    qzRuntimeError("Unhandled GetXResVal!");
}

qzWindowWidget::~qzWindowWidget() {
    ownedObject.reset();
}

bool qzWindowWidget::HandleEvent(wxEvent&) {
    return false;
}

bool qzCBWidget::HandleEvent(wxEvent& event) {
    return qzWindowWidget::HandleEvent(event);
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
    return w != nullptr && w->window == window ? w : nullptr;
}

size_t qzWidgetCount() {
    return widgetIdMap().size();
}

qzCallbackPair qzCopyCallbackPair(qzWord value) {
    const auto* pair = reinterpret_cast<const qzCallbackPair*>(value);
    return pair != nullptr ? *pair : qzCallbackPair{};
}
