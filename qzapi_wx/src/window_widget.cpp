// The resources every widget understands, and the two callbacks of qzCBWidget.
#include "qzapi_wx/src/errors.h"
#include "qzapi_wx/src/fonts.h"
#include "qzapi_wx/src/sizer.h"
#include "qzapi_wx/src/strings.h"
#include "qzapi_wx/src/widget.h"

#include <wx/frame.h>
#include <wx/scrolwin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// 0x00BBGGRR, red in the low byte.
wxColour unpackColour(qzWord value) {
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qzWord packColour(const wxColour& c) {
    return c.Red() | (c.Green() << 8) | (c.Blue() << 16);
}

int limited(int value, int minimum, int maximum) {
    if (maximum != -1)
        value = std::min(value, maximum);
    if (minimum != -1)
        value = std::max(value, minimum);
    return value;
}

qzwxSizer* parentQzSizer(wxWindow* window) {
    wxWindow* parent = window->GetParent();
    return parent != nullptr ? dynamic_cast<qzwxSizer*>(parent->GetSizer()) : nullptr;
}

wxScrolledWindow* scrolledParent(wxWindow* window) {
    return dynamic_cast<wxScrolledWindow*>(window->GetParent());
}

void setExtent(qzWindowWidget* w, int resource, int value) {
    wxWindow* window = w->window;
    const bool isWidth = resource == QZR_WIDTH;
    if (dynamic_cast<wxFrame*>(window) != nullptr) {
        wxSize size = window->GetSize();
        if (isWidth)
            size.x = limited(value, w->minWidth, w->maxWidth);
        else
            size.y = limited(value, w->minHeight, w->maxHeight);
        window->SetSize(size);
        window->Refresh();
    } else if (qzwxSizer* sizer = parentQzSizer(window)) {
        sizer->StorePlacement(window, resource, value);
        sizer->Layout();
    } else if (wxScrolledWindow* scrolled = scrolledParent(window)) {
        wxSize virt = scrolled->GetVirtualSize();
        (isWidth ? virt.x : virt.y) = value;
        scrolled->SetVirtualSize(virt);
        window->SetSize(scrolled->GetVirtualSize());
    }
}

void setPosition(qzWindowWidget* w, int resource, int value) {
    wxWindow* window = w->window;
    if (dynamic_cast<wxFrame*>(window) != nullptr) {
        wxPoint p = window->GetPosition();
        (resource == QZR_X ? p.x : p.y) = value;
        window->Move(p);
    } else if (qzwxSizer* sizer = parentQzSizer(window)) {
        sizer->StorePlacement(window, resource, value);
        sizer->Layout();
    }
}

void setFont(wxWindow* window, qzWord id) {
    const wxFont* font = qzFindFont(static_cast<int>(id));
    if (font == nullptr)
        qzRuntimeError("Trying to use an undefined font id");
    window->SetFont(*font);
    if (wxWindow* parent = window->GetParent())
        parent->Layout();
}

} // namespace

void qzWindowWidget::SetXResVal(int resource, qzWord value) {
    switch (resource) {
    case QZR_BACKGROUND:
        window->SetBackgroundStyle(wxBG_STYLE_COLOUR);
        window->SetBackgroundColour(unpackColour(value));
        window->Refresh();
        break;
    case QZR_DESTROY_CALLBACK:
        destroyCallback = qzCopyCallbackPair(value);
        break;
    case QZR_SENSITIVE:
        window->Enable(value != 0);
        break;
    case QZR_EXPOSE_CALLBACK:
        exposeHandler = qzCopyCallbackPair(value);
        break;
    case QZR_FOREGROUND:
        window->SetForegroundColour(unpackColour(value));
        window->Refresh();
        break;
    case QZR_FONT:
        setFont(window, value);
        break;
    case QZR_WIDTH:
    case QZR_HEIGHT:
        setExtent(this, resource, static_cast<int>(value));
        break;
    case QZR_X:
    case QZR_Y:
        setPosition(this, resource, static_cast<int>(value));
        break;
    case QZR_NAME:
        name = value != 0 ? reinterpret_cast<const char*>(value) : "";
        break;
    case QZR_MAX_HEIGHT:
    case QZR_MAX_WIDTH:
        (resource == QZR_MAX_WIDTH ? maxWidth : maxHeight) = static_cast<int>(value);
        window->SetSizeHints(-1, -1, maxWidth, maxHeight);
        break;
    case QZR_MIN_HEIGHT:
    case QZR_MIN_WIDTH:
        (resource == QZR_MIN_WIDTH ? minWidth : minHeight) = static_cast<int>(value);
        window->SetSizeHints(minWidth, minHeight, -1, -1);
        break;
    case QZR_RESIZE_CALLBACK:
        resizeCallback = qzCopyCallbackPair(value);
        break;
    case QZR_USER_DATA:
        userData = value;
        break;
    default:
        qzWidget::SetXResVal(resource, value);
    }
}

void qzWindowWidget::GetXResVal(int resource, qzWord* out) {
    switch (resource) {
    case QZR_BACKGROUND:
        *out = packColour(window->GetBackgroundColour());
        break;
    case QZR_FOREGROUND:
        *out = packColour(window->GetForegroundColour());
        break;
    case QZR_DESTROY_CALLBACK:
        *out = reinterpret_cast<qzWord>(&destroyCallback);
        break;
    case QZR_RESIZE_CALLBACK:
        *out = reinterpret_cast<qzWord>(&resizeCallback);
        break;
    case QZR_SENSITIVE:
        *out = window->IsEnabled() ? 1 : 0;
        break;
    case QZR_HEIGHT:
        *out = window->GetSize().y;
        break;
    case QZR_WIDTH:
        *out = window->GetSize().x;
        break;
    case QZR_X:
        *out = window->GetPosition().x;
        break;
    case QZR_Y:
        *out = window->GetPosition().y;
        break;
    case QZR_SCREEN_X:
    case QZR_SCREEN_Y: {
        const wxPoint p = window->ClientToScreen(window->GetPosition());
        *out = resource == QZR_SCREEN_X ? p.x : p.y;
        break;
    }
    case QZR_NAME:
        *out = reinterpret_cast<qzWord>(qzCopyString(name));
        break;
    case QZR_USER_DATA:
        *out = userData;
        break;
    default:
        qzWidget::GetXResVal(resource, out);
    }
}

void qzCBWidget::SetXResVal(int resource, qzWord value) {
    if (resource == QZR_CALLBACK)
        callback = qzCopyCallbackPair(value);
    else if (resource == QZR_FOCUS_CALLBACK)
        callback2 = qzCopyCallbackPair(value);
    else
        qzWindowWidget::SetXResVal(resource, value);
}

void qzCBWidget::GetXResVal(int resource, qzWord* out) {
    if (resource == QZR_CALLBACK)
        *out = reinterpret_cast<qzWord>(&callback);
    else if (resource == QZR_FOCUS_CALLBACK)
        *out = reinterpret_cast<qzWord>(&callback2);
    else
        qzWindowWidget::GetXResVal(resource, out);
}
