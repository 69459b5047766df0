// The directive file named by VORA_FILE: its lines set VORA_LICENSE_SERVER and the port.
#include "client/server_spec.h"
#include "client/vora_file.h"
#include "fuzz/common/fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFile file;
    file.fill(data, size);
    unsetenv("VORA_LICENSE_SERVER");
    unsetenv("VORA_LICENSE_SERVER_PORT");
    read_vora_file(file.path);
    // What the file set is read the way discovery reads it.
    if (const char* servers = std::getenv("VORA_LICENSE_SERVER")) {
        fuzz_require(*servers != '\0', "no empty server directive is applied");
        if (ServerList* list = parse_server_string(servers))
            free_server_list(list);
    }
    default_server_port();
    return 0;
}
