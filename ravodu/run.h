// What running the server differs in between the platforms: what tells it to stop, whom it
// tells that it serves (systemd, or the Windows service control manager), and how many
// connections it may open.
#pragma once

#include "platform/run_control.h"

#include <functional>

// Sets up the stop (SIGTERM and SIGINT; on Windows Ctrl+C, or the service manager's stop when
// the manager started us) and runs serve; its result is the exit code. A failed set-up is
// reported on stderr and gives 1.
int run_stoppable(const std::function<int(const RunControl&)>& serve);

// The open files the process may have, after raising its soft limit to the hard one (systemd
// starts services with 1,024 of a far higher hard limit); -1 where the system sets no such
// limit on sockets (Windows).
long raise_open_file_limit();
