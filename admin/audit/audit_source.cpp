// The journal takes a record under any SYSLOG_IDENTIFIER: there is nothing to register.
#include "admin/audit/audit_source.h"

bool audit_register_source(const std::string&) {
    return true;
}

bool audit_unregister_source() {
    return true;
}
