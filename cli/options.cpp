/*
 * Turns the argument list into a CliOptions in two phases: one pass from left to right that sorts
 * options from words, then checks of the result as a whole. The helpers of the pass share the
 * index i and move it onto a value that stands as its own argument, so the loop resumes after it.
 * The checks wait for the end of the pass because a command may follow its options, and the first
 * one that fails sets the error text and ends the parse.
 */
#include "cli/options.h"

#include "cli/help_texts.h"
#include "cli/service_command.h"
#include "cli/since_time.h"

namespace {

// The options that take a value and the command they belong to.
const struct {
    const char* name;
    const char* command;
} kValueOptions[] = {
    {"--company", "request"}, {"--email", "request"},  {"--phone", "request"},
    {"--fax", "request"},     {"--output", "request"},
};

// Gives the owning command, or null for other arguments, so one lookup both recognises an option
// during the pass and later tells whose it is. The = is part of the prefix test: --fax=1 matches
// --fax, while --faxes does not.
const char* value_option_command(const std::string& a) {
    for (const auto& o : kValueOptions)
        if (a == o.name || a.starts_with(std::string(o.name) + "="))
            return o.command;
    return nullptr;
}

// Fixed argument counts; kill takes one or more, license its verb and import's FILE.
bool arg_count_ok(const std::string& command, const std::vector<std::string>& args) {
    const size_t n = args.size();
    if (command == "product")
        return n == 2;
    if (command == "kill")
        return n >= 1;
    if (command == "overview")
        return n <= kMaxOverviewServers;
    if (command == "service" || command == "install" || command == "extract")
        return n == 1;
    // The count is tested before args[0] is read, so license without a verb is refused rather than
    // indexing an empty vector.
    if (command == "license")
        return (n == 1 && (args[0] == "show" || args[0] == "backups")) ||
               (n == 2 && args[0] == "import");
    return n == 0;
}

// Words the refusal for a count arg_count_ok rejected. The last return pairs with the n == 0
// there, so a command that takes arguments needs a case in both.
std::string needs(const std::string& command) {
    if (command == "product")
        return "product needs VENDOR and PRODUCT";
    if (command == "kill")
        return "kill needs at least one PID@HOST";
    if (command == "overview")
        return "overview takes at most " + std::to_string(kMaxOverviewServers) + " SERVERs";
    if (command == "service")
        return "service needs one of status, log, install, uninstall, start, stop";
    if (command == "install" || command == "extract")
        return command + " needs one DIR";
    if (command == "license")
        return "license needs show, backups, or import FILE (- for standard input)";
    return command + " takes no arguments";
}

// NAME VALUE or NAME=VALUE at argv[i], into o.values; false, with `error` set, when the value
// is missing.
bool take_value(const std::vector<std::string>& argv, size_t& i, CliOptions& o,
                std::string* error) {
    const std::string& a = argv[i];
    const size_t eq = a.find('=');
    // Without an = eq is npos, and substr keeps the whole argument as the name.
    const std::string name = a.substr(0, eq);
    if (eq == std::string::npos && i + 1 == argv.size()) {
        *error = name + " needs a value";
        return false;
    }
    // Only the first = splits, so --company=A=B stores A=B, and a separate value is taken even
    // when it starts with a dash. A repeated option overwrites the earlier value.
    o.values[name] = eq == std::string::npos ? argv[++i] : a.substr(eq + 1);
    return true;
}

// An option given to a command that takes none of it.
std::optional<std::string> misplaced_value(const CliOptions& o) {
    // Each name here was stored by take_value after a table match, so the lookup cannot give null.
    for (const auto& [name, value] : o.values)
        if (value_option_command(name) != o.command)
            return o.command + " takes no " + name;
    return std::nullopt;
}

// --since TIME or --since=TIME at argv[i]; false, with `error` set, for a missing or malformed
// TIME.
bool take_since(const std::vector<std::string>& argv, size_t& i, CliOptions& o,
                std::string* error) {
    std::string value;
    if (argv[i] == "--since") {
        if (i + 1 == argv.size()) {
            *error = "--since needs a TIME";
            return false;
        }
        value = argv[++i];
    } else {
        value = argv[i].substr(8);
    }
    o.since = parse_since(value, std::chrono::system_clock::now());
    if (!o.since)
        *error = "--since: not a TIME: " + value;
    return o.since.has_value();
}

// --face NAME or --face=NAME at argv[i]: voralic or web; the window is never voralic.
bool take_face(const std::vector<std::string>& argv, size_t& i, CliOptions& o, std::string* error) {
    std::string value;
    if (argv[i] == "--face") {
        if (i + 1 == argv.size()) {
            *error = "--face needs voralic or web";
            return false;
        }
        value = argv[++i];
    } else {
        value = argv[i].substr(7);
    }
    std::optional<AuditFace> face = audit_face_named(value);
    if (!face || *face == AuditFace::Window) {
        *error = "--face needs voralic or web";
        return false;
    }
    o.face = *face;
    return true;
}

} // namespace

std::optional<CliOptions> parse_cli(const std::vector<std::string>& argv, std::string* error) {
    CliOptions o;
    bool options_end = false;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Only the first -- is dropped; a later one is an ordinary word, as is anything else after
        // it that begins with a dash.
        if (!options_end && a == "--") {
            options_end = true;
        } else if (!options_end && (a == "--help" || a == "-h")) {
            o.help = true;
        } else if (!options_end && a == "--version") {
            o.version = true;
        } else if (!options_end && a == "--json") {
            o.json = true;
        } else if (!options_end && (a == "--yes" || a == "-y")) {
            o.yes = true;
        } else if (!options_end && value_option_command(a)) {
            if (!take_value(argv, i, o, error))
                return std::nullopt;
        } else if (!options_end && (a == "--server" || a.starts_with("--server="))) {
            std::string value;
            if (a == "--server") {
                if (i + 1 == argv.size()) {
                    *error = "--server needs a server text";
                    return std::nullopt;
                }
                value = argv[++i];
            } else {
                value = a.substr(9);
            }
            // Reached by both forms: --server= and --server followed by an empty argument are
            // refused alike.
            if (value.empty()) {
                *error = "--server needs a server text";
                return std::nullopt;
            }
            o.server = value;
        } else if (!options_end && (a == "--since" || a.starts_with("--since="))) {
            if (!take_since(argv, i, o, error))
                return std::nullopt;
        } else if (!options_end && (a == "--face" || a.starts_with("--face="))) {
            if (!take_face(argv, i, o, error))
                return std::nullopt;
        } else if (!options_end && take_installer_option(argv, i, o, error)) {
            // A true from take_installer_option means only that it took the argument; a non-empty
            // error marks a bad one. The error text must therefore be empty when parse_cli is
            // called.
            if (!error->empty())
                return std::nullopt;
        } else if (!options_end && a.starts_with("-") && a.size() > 1) {
            *error = "unknown option " + a;
            return std::nullopt;
        } else if (o.command.empty()) {
            // A lone dash gets past the unknown-option test and counts as a word, which lets
            // license import - name standard input.
            o.command = a;
        } else {
            o.args.push_back(a);
        }
    }
    // Help and version skip every check below, so the command may be missing, unknown or short of
    // arguments.
    if (o.help || o.version)
        return o;
    if (o.command.empty()) {
        *error = "no command given";
        return std::nullopt;
    }
    if (!is_command(o.command)) {
        *error = "unknown command " + o.command;
        return std::nullopt;
    }
    if (!arg_count_ok(o.command, o.args)) {
        *error = needs(o.command);
        return std::nullopt;
    }
    // args[0] exists because arg_count_ok has just required exactly one argument for service.
    if (o.command == "service" && !is_service_command(o.args[0])) {
        *error = needs(o.command);
        return std::nullopt;
    }
    if (std::string why = installer_options_error(o); !why.empty()) {
        *error = why;
        return std::nullopt;
    }
    if (auto misplaced = misplaced_value(o)) {
        *error = *misplaced;
        return std::nullopt;
    }
    const bool local = o.command == "service" || is_installer_command(o.command);
    if ((o.command == "servers" || o.command == "overview" || o.command == "audit" ||
         o.command == "license" || o.command == "request" || local) &&
        o.server) {
        *error = o.command + " takes no --server";
        return std::nullopt;
    }
    if (o.command != "audit" && o.since) {
        *error = o.command + " takes no --since";
        return std::nullopt;
    }
    return o;
}
