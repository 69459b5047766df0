// Server texts: the syntax of VORA_LICENSE_SERVER, default ports and display texts.
// There is one ServerList in the process; every call that fills it overwrites the last result.
#pragma once

#include "client/server_list.h"

// Parses `text` like VORA_LICENSE_SERVER into the shared list; NULL when no entry is taken.
ServerList* parse_server_string(const char* text);

// VORA_LICENSE_SERVER_PORT read as atoi reads it, or 31010 when it is not set.
int default_server_port();

// Replaces every port 0 by the default port and returns that port; 0 for a NULL list.
int fill_default_ports(ServerList* list);

// Entries before the ending entry, at most 20.
int server_list_count(const ServerList* list);

// "host", "port@host" or "(member member ...)", in a static buffer of 256 bytes that the
// next call overwrites.
const char* server_entry_text(const ServerEntry* entry);

// Releases the host texts and clears the entries; harmless on a list already released.
void free_server_list(ServerList* list);

// The process-wide list that parsing and discovery fill.
ServerList& shared_server_list();

// The decimal value at the start of `text` as atoi gives it, held within int.
int leading_decimal(const char* text);
