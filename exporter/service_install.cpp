/*
 * Refuses both service flags on this platform: each entry point passes its flag to one helper,
 * which prints a hint on stderr and returns 2.
 */
#include "exporter/service_install.h"

#include <iostream>

namespace {

int not_here(const char* flag) {
    std::cerr << "vora_license_exporter: " << flag
              << " is for Windows; here the unit vora-license-exporter.service runs the "
                 "exporter (systemctl enable --now vora-license-exporter)\n";
    return 2;
}

} // namespace

int exporter_install_service(const std::vector<std::string>&) {
    return not_here("--install-service");
}

int exporter_uninstall_service() {
    return not_here("--uninstall-service");
}
