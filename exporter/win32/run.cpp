/*
 * Runs the exporter through the shared service-or-console dispatcher and writes its messages to
 * stderr, with an event log entry as well when it runs as a service. The stop time is passed on in
 * milliseconds: 2.5 s becomes 3500.
 */
#include "exporter/run.h"

#include "exporter/service_install.h"
#include "platform/win32/event_log.h"
#include "platform/win32/service_dispatcher.h"

#include <cmath>
#include <iostream>

int exporter_run(double stop_seconds, const std::function<int(const RunControl&)>& serve) {
    // A scrape under way ends within its time-out; a second more for the workers to finish.
    double ms = std::ceil(stop_seconds * 1000) + 1000;
    return platform_run_service_or_console("vora_license_exporter", static_cast<unsigned>(ms),
                                           serve);
}

void exporter_log(const RunControl& run, ExporterEvent event, const std::string& text) {
    std::cerr << "vora_license_exporter: " << text << "\n";
    if (!run.service)
        return;
    EventType type = event == ExporterEvent::Failed ? EventType::Error : EventType::Information;
    // The enum's own number is passed on, so renumbering ExporterEvent changes what is reported.
    platform_report_event(kExporterEventSource, type, static_cast<unsigned long>(event), {text});
}
