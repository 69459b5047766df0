#include "qzapi_wx/src/apilog.h"

#include "qzapi_wx/src/app.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>

namespace {

// Every message to the log file (when open) and to standard error.
class ApiLog : public wxLog {
  public:
    explicit ApiLog(FILE* file) : file_(file) {}

  protected:
    void DoLogText(const wxString& msg) override {
        const wxScopedCharBuffer line = msg.utf8_str();
        if (file_ != nullptr) {
            std::fprintf(file_, "%s\n", line.data());
            std::fflush(file_);
        }
        std::fprintf(stderr, "%s\n", line.data());
    }

  private:
    FILE* file_;
};

// Ours while the log runs, with or without its file; the target before it, put back at the end.
wxLog* ownTarget = nullptr;
wxLog* previousTarget = nullptr;

} // namespace

void qzStartInterfaceLog(int mode) {
    qzwxApp* app = qzGetApp();
    if (mode != 1 || app == nullptr || ownTarget != nullptr)
        return;
    const wxString path = wxGetHomeDir() + wxFILE_SEP_PATH + "apilog.txt";
    app->logFile = wxFopen(path, "w");
    if (app->logFile != nullptr) {
        const wxString now = wxDateTime::Now().Format();
        std::fprintf(app->logFile, "Start Log:\n%s\n", now.utf8_str().data());
        std::fflush(app->logFile);
    }
    ownTarget = new ApiLog(app->logFile);
    previousTarget = wxLog::SetActiveTarget(ownTarget);
}

void qzEndInterfaceLog() {
    qzwxApp* app = qzGetApp();
    if (app == nullptr || ownTarget == nullptr)
        return;
    delete wxLog::SetActiveTarget(previousTarget);
    ownTarget = previousTarget = nullptr;
    if (app->logFile == nullptr)
        return;
    std::fprintf(app->logFile, "End log.\n");
    std::fclose(app->logFile);
    app->logFile = nullptr;
}
