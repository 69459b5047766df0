#include "ravodu/options.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {

bool number(const char* s, double min, double max, double& out) {
    double v = 0;
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, v);
    if (ec != std::errc() || p != end || !(v >= min && v <= max))
        return false;
    out = v;
    return true;
}

} // namespace

const char* usage_text() {
    static const std::string text =
        std::string(
            "Usage: RAVODU.EXE [options]\n"
            "       RAVODU.EXE info\n"
            "\n"
            "The VORA stand-in license server. It serves the license data of its server_data\n"
            "file, logs to ravodu.log in its working directory and stops on SIGTERM or SIGINT.\n"
            "\n"
            "  info                  write VORA_SERVER_INFO into the working directory and exit\n"
            "  --data FILE           the license data (default: server_data beside the program)\n"
            "  --port N              listen on port N (default: the PORT line of the HOST that\n"
            "                        names this machine, else of the first HOST, else 31010;\n"
            "                        0: a free port chosen by the system)\n"
            "  --listen ADDRESS      the IPv4 address to listen on (default 127.0.0.1;\n"
            "                        0.0.0.0 serves every interface)\n"
            "  --port-file FILE      write the port into FILE once listening\n"
            "  --timeout SECONDS     how long a peer may take to send its request, or stall\n"
            "                        while reading the reply (default 10); one that sends\n"
            "                        nothing is closed after ") +
        std::to_string(ServerConfig{}.first_bytes_wait_ms / 1000) +
        " s, or SECONDS when shorter\n"
        "  --start-delay SECONDS wait this long before listening (start-up stays pending)\n"
        "  --fail-start          exit at once with status 1 (a service that fails to start)\n"
        "  --help                show this text\n"
        "  --version             show the version and build date\n"
        "\n"
        "Ending a job needs the job-end key: VORA_JOB_END_KEY (32 hex digits) or the file\n"
        "named by VORA_JOB_END_KEY_FILE. Without it every end-job request is refused.\n"
        "Under systemd (Type=notify) it reports READY=1 once listening and STOPPING=1.\n"
        "\n"
        "It holds at most " +
        std::to_string(kMaxPeers) +
        " connections at once (fewer when it may open fewer files);\n"
        "when all are taken, a new one takes the place of the one idle the longest.\n";
    return text.c_str();
}

std::optional<Options> parse_options(int argc, char** argv, std::string* error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&](const char* what) {
            if (!value)
                *error = a + " needs " + what;
            return value != nullptr;
        };
        double v = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "info") {
            o.info = true;
        } else if (a == "--fail-start") {
            o.fail_start = true;
        } else if (a == "--data" && need("a file")) {
            o.data_path = argv[++i];
        } else if (a == "--listen" && need("an address")) {
            o.listen_address = argv[++i];
        } else if (a == "--port-file" && need("a file")) {
            o.port_file = argv[++i];
        } else if (a == "--port" && need("a number")) {
            if (!number(argv[++i], 0, 65535, v) || v != static_cast<int>(v)) {
                *error = "--port needs a number from 0 to 65535";
                return std::nullopt;
            }
            o.port = static_cast<int>(v);
        } else if ((a == "--timeout" || a == "--start-delay") && need("seconds")) {
            if (!number(argv[++i], a == "--timeout" ? 0.001 : 0, 86400, v)) {
                *error = a + " needs a number of seconds";
                return std::nullopt;
            }
            (a == "--timeout" ? o.timeout : o.start_delay) = v;
        } else {
            if (error->empty())
                *error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}
