// The stand-in server's reader of its license data file.
#include "fuzz/common/fuzz_input.h"
#include "ravodu/listen_port.h"
#include "ravodu/server_data.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The size is passed along, so zero bytes in the input reach the parser instead of ending the
    // text.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    auto parsed = parse_license_data(in, &error);
    // Both a refused file and a parsed one without a usable port are fine; only a port outside the
    // range is a failure.
    if (parsed) {
        auto port = choose_listen_port(parsed->server, {"localhost"}, &error);
        fuzz_require(!port || (port->port >= 1 && port->port <= 65535), "a port to listen on");
    }
    return 0;
}
