// The event source the audit records are written under on Windows. Its registry key
// (HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\VORA License Manager) is made
// where the program is installed, by the installer as an administrator, and removed with the
// installation. The journal on Linux needs none: both functions succeed there at once.
#pragma once

#include <string>

// Registers the source; `message_file` is the program whose message table describes our
// events, or empty for none (a reader then shows the insertion strings alone). False, with the
// last error set, when the key cannot be written.
bool audit_register_source(const std::string& message_file);

// Removes the source's key; true also when there was none.
bool audit_unregister_source();
