/*
 * Turns the command line into ExporterOptions and holds the small parsers for its values.
 * parse_exporter_options() splits each argument into a flag and an optional value, then sends it
 * to apply_value() or apply_switch() as takes_value() decides. Parsing stops at the first bad
 * argument with a text in `error`. Listen addresses are checked here but stored as text, so
 * whoever uses them parses them again with parse_listen_address().
 */
#include "exporter/options.h"

#include <charconv>
#include <cmath>

namespace {

// The number must fill the whole text: from_chars skips no leading space, takes no plus sign and
// ignores the locale, and anything left behind it is an error.
std::optional<double> parse_number(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Applies one flag that takes a value; false with `error` set when the value is bad.
bool apply_value(ExporterOptions& o, const std::string& flag, const std::string& value,
                 std::string* error) {
    if (flag == "--web.listen-address") {
        if (!parse_listen_address(value)) {
            *error = "bad listen address " + value;
            return false;
        }
        o.listen_address = value;
    } else if (flag == "--web.telemetry-path") {
        // "/" and "/probe" have routes of their own, so the metrics cannot take either path.
        if (value.empty() || value[0] != '/' || value == "/" || value == "/probe") {
            *error = "bad telemetry path " + value;
            return false;
        }
        o.telemetry_path = value;
    } else if (flag == "--server") {
        // Taken as it is; the text is parsed only when the targets are collected, and a bad one is
        // reported there.
        o.servers.push_back(value);
    } else if (flag == "--probe.allow") {
        std::optional<ProbePattern> p = parse_probe_pattern(value, error);
        if (!p)
            return false;
        o.probe_allow.push_back(std::move(*p));
    } else {
        // What remains is --scrape.timeout. A flag added to takes_value() without a branch of its
        // own above would end up here and be read as a duration.
        std::optional<double> t = parse_duration(value);
        if (!t) {
            *error = "bad scrape timeout " + value;
            return false;
        }
        o.scrape_timeout = *t;
    }
    return true;
}

// Must name the same flags as apply_value() handles; one left out here goes to apply_switch() and
// is reported as unknown.
bool takes_value(const std::string& flag) {
    return flag == "--web.listen-address" || flag == "--web.telemetry-path" || flag == "--server" ||
           flag == "--probe.allow" || flag == "--scrape.timeout";
}

// False for a flag it does not know. Switches apply in order, so of --collector.users and
// --no-collector.users the last one given wins.
bool apply_switch(ExporterOptions& o, const std::string& flag) {
    if (flag == "--discover")
        o.discover = true;
    else if (flag == "--collector.users")
        o.users = true;
    else if (flag == "--no-collector.users")
        o.users = false;
    else if (flag == "--help" || flag == "-h")
        o.help = true;
    else if (flag == "--version")
        o.version = true;
    else if (flag == "--install-service")
        o.install_service = true;
    else if (flag == "--uninstall-service")
        o.uninstall_service = true;
    else
        return false;
    return true;
}

} // namespace

std::optional<ExporterOptions> parse_exporter_options(const std::vector<std::string>& args,
                                                      std::string* error) {
    ExporterOptions o;
    // Starts at 1 to skip the program's name.
    for (size_t i = 1; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> value;
        // Splits at the first '=' only, so a value may contain more of them: --server=a=b gives
        // the value "a=b". The value is copied out before the flag is cut short.
        if (size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // A switch takes no value, so --discover=yes ends in the unknown-flag error, which quotes
        // the argument as it was typed.
        if (takes_value(flag)) {
            if (!value && i + 1 >= args.size()) {
                *error = "flag " + flag + " needs a value";
                return std::nullopt;
            }
            // Without an '=' the next argument is the value, whatever it looks like, and the
            // increment keeps the loop from reading it again as a flag.
            if (!apply_value(o, flag, value ? *value : args[++i], error))
                return std::nullopt;
        } else if (value || !apply_switch(o, flag)) {
            *error = "unknown flag " + args[i];
            return std::nullopt;
        }
    }
    // Checked after the loop because the two may come in either order.
    if (o.install_service && o.uninstall_service) {
        *error = "--install-service and --uninstall-service exclude each other";
        return std::nullopt;
    }
    return o;
}

std::vector<std::string> service_arguments(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] != "--install-service")
            kept.push_back(args[i]);
    return kept;
}

std::optional<ListenAddress> parse_listen_address(const std::string& text) {
    // The last colon separates the port, as an IPv6 host has colons of its own: "[::1]:9743" gives
    // the host "::1" and the port 9743.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    ListenAddress a;
    a.host = text.substr(0, colon);
    if (a.host.size() >= 2 && a.host.front() == '[' && a.host.back() == ']')
        a.host = a.host.substr(1, a.host.size() - 2);
    // A view into `text`, which outlives it. For "host:" it is empty, and the check below refuses
    // it.
    std::string_view port(text.data() + colon + 1, text.size() - colon - 1);
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
    // Port 0 passes on purpose of the range check: serve() then lets the system choose a port.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || a.port < 0 ||
        a.port > 65535)
        return std::nullopt;
    return a;
}

std::optional<double> parse_duration(const std::string& text) {
    std::string_view s = text;
    double scale = 1;
    // "ms" is tried before "s", which also ends it; otherwise "500ms" would leave "500m", which is
    // no number. Thus "500ms" gives 0.5, "2.5s" gives 2.5 and "1m" gives 60, and a bare number
    // counts as seconds.
    if (s.ends_with("ms")) {
        scale = 0.001;
        s.remove_suffix(2);
    } else if (s.ends_with("s")) {
        s.remove_suffix(1);
    } else if (s.ends_with("m")) {
        scale = 60;
        s.remove_suffix(1);
    }
    std::optional<double> v = parse_number(s);
    // from_chars reads "inf" and "nan" as numbers, so they have to be refused here, along with
    // zero and negative values.
    if (!v || !std::isfinite(*v) || *v <= 0)
        return std::nullopt;
    return *v * scale;
}

const char* exporter_usage() {
    // The defaults are written out by hand: a change to the port, the telemetry path or the scrape
    // time-out in ExporterOptions must be repeated in this text.
    return "Usage: vora_license_exporter [FLAGS]\n"
           "Prometheus exporter for VORA license servers.\n"
           "\n"
           "  --web.listen-address ADDR  where to serve HTTP: host:port, [v6]:port, or :port for\n"
           "                             every interface (default 127.0.0.1:9743, this machine\n"
           "                             only; :9743 for a Prometheus elsewhere)\n"
           "  --web.telemetry-path PATH  the path of the exporter's own metrics and those of the\n"
           "                             servers below (default /metrics)\n"
           "  --server TEXT              a server to report on /metrics, written as for voralic\n"
           "                             --server: [port@]host, or a redundant group in\n"
           "                             parentheses; repeatable\n"
           "  --discover                 also report the servers the program would offer\n"
           "                             (VORA_LICENSE_SERVER, VORA_FILE, server_data files)\n"
           "  --probe.allow PATTERN      servers /probe may ask besides those above: HOST:PORT,\n"
           "                             HOST:LOW-HIGH or HOST:*, a '*' in HOST standing for any\n"
           "                             characters but a dot (*.lab.example:31010,\n"
           "                             10.1.*.*:27000-27009, [fd00::*]:*); repeatable\n"
           "  --collector.users          add series per user and host (off by default)\n"
           "  --scrape.timeout DURATION  the longest a scrape may take (default 10s; Prometheus's\n"
           "                             own scrape time-out shortens it)\n"
           "  --help                     this text\n"
           "  --version                  the exporter's version\n"
           "  --install-service          Windows: install the exporter as the automatic service\n"
           "                             \"VORA License Exporter\" with the other flags given\n"
           "  --uninstall-service        Windows: remove that service (stopped first)\n"
           "\n"
           "/probe?target=TEXT asks the one server TEXT names, for Prometheus's multi-target\n"
           "pattern, when --server, --discover or --probe.allow names every host and port of it;\n"
           "any other target is refused with status 403 without a connection.\n";
}
