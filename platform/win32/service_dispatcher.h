// A program that runs as a Windows service or from a console: the service control manager's
// dispatcher and control handler, or Ctrl+C, Ctrl+Break and the console's closing, all ending
// in the stop socket of RunControl.
#pragma once

#include "platform/run_control.h"

#include <functional>

// Runs `serve` under the service control manager when it started us (in the program's own
// folder, where systemd runs it too), else from the console; the result is serve's, the
// service's exit code. `stop_wait_ms` is how long a stop may take after the request (the
// manager's wait hint). A failed set-up is reported on stderr, naming `program`, and gives 1.
int platform_run_service_or_console(const char* program, unsigned stop_wait_ms,
                                    const std::function<int(const RunControl&)>& serve);
