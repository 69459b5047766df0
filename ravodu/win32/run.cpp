#include "ravodu/run.h"

#include "platform/win32/service_dispatcher.h"

int run_stoppable(const std::function<int(const RunControl&)>& serve) {
    // The server closes its peers and its log at once.
    return platform_run_service_or_console("RAVODU.EXE", 10000, serve);
}

long raise_open_file_limit() {
    return -1;
}
