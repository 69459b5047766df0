// The widget model: every widget is a wx window plus one of these toolkit parts.
//
// Concrete classes derive from a wx class first and from qzWindowWidget or qzCBWidget second,
// e.g. class qzwxFrame : public wxFrame, public qzWindowWidget. The handle the program holds is
// the qzWidget part; `window` leads back to the wx side. Their destructors begin with
// qzReleaseWidget(this), so that the destroy callback still meets the whole widget.
#pragma once

#include "qzapi_wx/src/sizer.h"
#include "qzapi_wx/src/types.h"

#include <wx/object.h>
#include <wx/window.h>

#include <memory>
#include <string>
#include <vector>

class qzWidget {
  public:
    explicit qzWidget(std::string widgetName) : name(std::move(widgetName)) {}
    qzWidget(const qzWidget&) = delete;
    qzWidget& operator=(const qzWidget&) = delete;
    // Releases the widget if the concrete class has not (qzReleaseWidget).
    virtual ~qzWidget();

    // Resources this class does not know are fatal ("Unhandled SetXResVal!").
    virtual void SetXResVal(int resource, qzWord value);
    virtual void GetXResVal(int resource, qzWord* out);

    wxWindow* window = nullptr;
    qzWord userData = 0;
    qzCallbackPair destroyCallback;
    std::string name;
    bool showToolTip = false;
    std::vector<std::unique_ptr<wxObject>> ownedObjects; // deleted with the widget

    // Filled by qzBindWidget, so destruction needs no calls into the half-destroyed window.
    int boundId = wxID_NONE;
    bool boundTopLevel = false;
    bool released = false;
};

class qzWindowWidget : public qzWidget {
  public:
    using qzWidget::qzWidget;
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    // The toolkit's look at an event before the wx class sees it; true: handled.
    virtual bool HandleEvent(wxEvent& event);

    qzCallbackPair resizeCallback;
    wxSize lastSize{0, 0};
    qzCallbackPair buttonPressHandler, buttonReleaseHandler, unusedHandler, keyPressHandler,
        keyReleaseHandler, motionHandler, geometryHandler, exposeHandler;
    std::string helpText;
    qzHandle callbackOwner = nullptr; // reported to callbacks instead of this widget
    int minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1; // -1: no limit
    std::unique_ptr<wxObject> ownedObject;
    // How a form sizer fits the window into its cell; kinds the wx class does not tell apart
    // (option-menu containers) set it.
    qzAdjust placementAdjust = qzAdjust::ByClass;
};

// Widgets with a main callback (resource 0) and a focus callback (resource 8).
class qzCBWidget : public qzWindowWidget {
  public:
    using qzWindowWidget::qzWindowWidget;
    void SetXResVal(int resource, qzWord value) override;
    void GetXResVal(int resource, qzWord* out) override;
    bool HandleEvent(wxEvent& event) override;

    qzCallbackPair callback;
    qzCallbackPair callback2;
};

// The handle callbacks of w report: its callbackOwner when set, else w itself.
qzHandle qzCallbackHandle(qzWindowWidget* w);

// Calls pair with w's callback handle; nothing happens for a null function.
void qzCallWidgetCallback(qzWindowWidget* w, const qzCallbackPair& pair, qzCallbackRecord* record);

// The ProcessEvent of every concrete kind: the toolkit's HandleEvent, then the wx class's own
// processing (which always sees the event); true when either handled it. wx keeps a window's
// ProcessEvent protected, so the kind passes its base's as a lambda:
//   bool ProcessEvent(wxEvent& e) override {
//       return qzRouteEvent(*this, e, [this](wxEvent& ev) { return wxPanel::ProcessEvent(ev); });
//   }
template <class BaseProcess>
bool qzRouteEvent(qzWindowWidget& widget, wxEvent& event, BaseProcess baseProcess) {
    const bool handled = widget.HandleEvent(event);
    const bool processed = baseProcess(event);
    return handled || processed;
}

// Creation step 4: set `window`, enter it into widgetIdMap, give it the default font.
void qzBindWidget(qzWidget* widget, wxWindow* window);

// Destruction: deletes the owned objects, runs the destroy callback (reason 6667 for top-level
// windows, no record for others; none while the application exits) and leaves widgetIdMap.
// Runs once; the first line of every concrete widget destructor.
void qzReleaseWidget(qzWidget* widget);

// The widget of a wx window id; a missing id is fatal when complain is set, else null.
qzHandle qzFindWidgetById(int id, bool complain);

// The toolkit part of a wx window, or null for windows the toolkit did not create.
qzHandle qzWidgetOfWindow(wxWindow* window);

// Number of entries in widgetIdMap (for checks that widgets leave it).
size_t qzWidgetCount();

// Copies the pair a callback resource's value points to; a null value clears it.
qzCallbackPair qzCopyCallbackPair(qzWord value);
