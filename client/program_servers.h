// The servers the program offers before any is typed in: the directive file's
// VORA_LICENSE_SERVER and the server_data files, as display texts.
#pragma once

#include <string>
#include <vector>

// The discovered entries with their default ports filled in, each as server_entry_text writes
// it. `program` is argv[0], searched beside when the first discovery finds nothing. The
// directive file must have been applied before (apply_vora_file).
std::vector<std::string> program_server_texts(const char* program);
