// What voralic writes: the lines or the JSON document on standard output, a failure on
// standard error as its message title followed by its lines.
#pragma once

#include "cli/commands.h"

#include <ostream>

void write_outcome(const CommandOutcome& out, bool json, std::ostream& stdout_stream,
                   std::ostream& stderr_stream);

void write_message(const ServerMessage& message, std::ostream& stream);
