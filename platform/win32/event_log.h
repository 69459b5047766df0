// Events of one source in the Application event log: the source's registration (what the
// Event Viewer reads to show the source's events) and one event with its insertion strings.
#pragma once

#include <string>
#include <vector>

enum class EventType { Information, Warning, Error };

// Registers `source` under the Application log with the three types and, unless it is empty,
// the program whose message table describes its events; false with the last error set.
bool platform_register_event_source(const std::wstring& source,
                                    const std::wstring& message_file = L"");
// Removes the registration; true also when there was none.
bool platform_unregister_event_source(const std::wstring& source);

// One event of `source` with `id`, its strings UTF-8, written as this process's user (its SID
// in the event); false when the log did not take it.
bool platform_report_event(const std::wstring& source, EventType type, unsigned long id,
                           const std::vector<std::string>& strings);
