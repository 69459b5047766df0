#include "app/main_form.h"

#include "qzapi_wx/src/frame.h"
#include "qzapi_wx/src/wxapi.h"

#include <string>

namespace {
const char version[] = "78235";
const char buildDate[] = "12/06/2012";
} // namespace

qzHandle BuildMainForm(qzHandle parent) {
    const std::string title =
        std::string("VORA License Info - Version ") + version + " (" + buildDate + ")";
    qzHandle frame = qzCreateFrame(parent, title.c_str(), 640, 480);
    qzManage(frame);
    return frame;
}
