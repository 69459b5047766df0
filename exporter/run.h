// How the exporter runs and stops, and where it says so: on Linux under systemd or from a shell
// (SIGTERM and SIGINT stop it, messages to stderr, the journal's under systemd); on Windows as a
// service or from a console (the shared dispatcher; as a service its start, stop and failures
// also go to the Application event log under the source "VORA License Exporter").
#pragma once

#include "platform/run_control.h"

#include <functional>
#include <string>

// Runs `serve` until it returns; a stop request makes run.stop_fd readable. The manager is
// told that a stop may take up to `stop_seconds`.
int exporter_run(double stop_seconds, const std::function<int(const RunControl&)>& serve);

enum class ExporterEvent { Started = 1, Stopped = 2, Failed = 3 };

// One line "vora_license_exporter: TEXT" on stderr, and as a service one event.
void exporter_log(const RunControl& run, ExporterEvent event, const std::string& text);
