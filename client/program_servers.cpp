/*
 * Turns whatever discover_servers finds into display texts, trying a second, wider file search
 * only when the first pass yields no list.
 */
#include "client/program_servers.h"

#include "client/server_discovery.h"
#include "client/server_spec.h"

std::vector<std::string> program_server_texts(const char* program) {
    ServerList* list = discover_servers(nullptr, DISCOVER_FILES | DISCOVER_ENV);
    if (!list)
        list = discover_servers(program ? program : "", DISCOVER_FILES | DISCOVER_CWD);
    std::vector<std::string> texts;
    if (!list)
        return texts;
    fill_default_ports(list);
    // The text sits in a static buffer that the next call overwrites, so it is copied here.
    for (int i = 0; i < server_list_count(list); ++i)
        texts.emplace_back(server_entry_text(&list->entries[i]));
    free_server_list(list);
    return texts;
}
