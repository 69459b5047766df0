#include "app/main_form.h"

#include "admin/servers/server_report.h"
#include "app/app_state.h"
#include "app/installer/installer_form.h"
#include "app/installer/payload_archive.h"
#include "app/manager_notebook.h"
#include "app/servers/server_pages.h"
#include "build_info.h"
#include "builder/form_builder.h"
#include "client/connection.h"
#include "client/exchange_bounds.h"
#include "qzapi_wx/src/fonts.h"
#include "qzapi_wx/src/form.h"
#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/keyboard.h"
#include "qzapi_wx/src/scrolled.h"
#include "qzapi_wx/src/wxapi.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int kInitialFrameSize = 500;
const char kListFont[] = "family=TELETYPE,style=NORMAL,weight=NORMAL,underline=FALSE,pointsize=10";

// Columns in the text lists are aligned with spaces.
void useFixedPitchFont(std::initializer_list<const char*> lists) {
    const int id = qzNewFontId();
    qzDefineFont(id, kListFont);
    for (const char* name : lists)
        if (SimpleWidget* list = SimpleFind(name))
            qzSetValue(list->native, QZR_FONT, id);
}

void describeInstaller(qzHandle form) {
    BeginSimpleWidgets(form);
    BuildInstallerForm();
    FitSimpleWidgets();
    EndSimpleWidgets();
    useFixedPitchFont({"archive_display_list"});
}

void describeManager(qzHandle form) {
    // The probe and the first tab's server information share one budget, whatever the servers
    // do, so the window appears within it.
    TheAppState().startupDeadline =
        RequestClock::now() + std::chrono::milliseconds(kStartupBudgetMs);
    BeginSimpleWidgets(form);
    BuildManagerNotebook();
    FitSimpleWidgets();
    EndSimpleWidgets();
    // The first tab opens filled.
    ShowServerInfo();
    TheAppState().startupDeadline.reset();
    useFixedPitchFont({"vora_display_list", "vendor_display_list", "service_display_list",
                       "infofile_display_list"});
}

} // namespace

qzHandle BuildMainForm(qzHandle parent) {
    const std::string title =
        std::string("VORA License Info - Version ") + kBuildVersion + " (" + kBuildDate + ")";
    qzHandle frame = qzCreateFrame(nullptr, title.c_str(), kInitialFrameSize, kInitialFrameSize);
    (void)parent; // the main frame never has one
    if (!frame)
        return nullptr;
    // Pixel placement with no size: the form fills the frame.
    qzPosition position;
    position.flags = QZ_PIXEL;
    position.fractionBase = 100;
    if (net_init() != 1) {
        SimpleMessage("NETWORK ERROR", "Cannot initialize network", nullptr);
        std::exit(1);
    }
    // The form sits in a scrolled panel that fills the frame, so that every row can be reached
    // on a screen smaller than the form.
    qzHandle scroller = qzCreateScrolledWindow(frame, "form_scroller", &position);
    qzPosition inScroller;
    inScroller.flags = QZ_CONSTRAINT;
    qzHandle form = scroller ? qzCreateForm(scroller, "form", &inScroller) : nullptr;
    if (!form)
        return nullptr;
    if (OpenPayloadArchive())
        describeInstaller(form);
    else
        describeManager(form);
    int x = 0, y = 0, width = 0, height = 0;
    qzGetGeometry(form, &x, &y, &width, &height);
    qzSetValue(form, QZR_WIDTH, width); // the scrolled extent
    qzSetValue(form, QZR_HEIGHT, height);
    qzFitFrameToForm(frame, width, height);
    qzManage(form);
    qzManage(frame);
    qzFocusFirstControl(frame);
    return frame;
}
