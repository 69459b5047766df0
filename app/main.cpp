// The program's entry: one qzwxApp whose main form is the license manager.
#include "app/main_form.h"
#include "qzapi_wx/src/app.h"

namespace {
class VoraLicenseApp : public qzwxApp {
  public:
    qzHandle BuildMainForm(qzHandle parent) override { return ::BuildMainForm(parent); }
};
} // namespace

wxIMPLEMENT_APP(VoraLicenseApp);
