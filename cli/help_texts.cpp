/*
 * Holds the wording voralic prints for help, and the table of command names that decides which
 * words count as commands. One lookup over that table serves both the help of a single command and
 * the test whether a command exists, so the two answers cannot disagree. The general help is a
 * separate text that does not read the table, and has to be kept in step by hand. The table and
 * the overview's text are built during static initialization and do not change afterwards, so the
 * functions may be called in any order once main has started.
 */
#include "cli/help_texts.h"

#include "cli/options.h"
#include "client/exchange_bounds.h"

namespace {

// Built at start-up because the two limits are spliced in from their constants, which keeps the
// help true when a limit changes. It has to stay above kCommands: objects in one source file are
// initialized in the order they are defined, and the table takes this string's c_str(). Defined
// below it, the table would read a string that does not exist yet. The division turns milliseconds
// into seconds; with an integer constant it drops any remainder, so 2500 would read as 2 seconds.
const std::string kOverviewHelp =
    "Usage: voralic overview [SERVER...] [--json]\n"
    "\n"
    "What the web console's overview shows, for the servers `servers` lists and each\n"
    "SERVER named (host, port@host or a redundant group \"(a b c)\"; at most " +
    std::to_string(kMaxOverviewServers) +
    ", more are a\n"
    "usage error): each server up with its version, license summary and vendor\n"
    "summary, or down with why. All are asked at once, and the whole run ends within\n" +
    std::to_string(kOverviewBudgetMs / 1000) +
    " seconds: a server that has not answered by then is down, or its summary or\n"
    "vendor summary carries the failure. With --json, one record per server under\n"
    "\"servers\" (\"added\": a SERVER named here, not listed).\n";

// Ties a command's word to its help. Both members are plain pointers that own nothing, so what
// they point to must live as long as the program. String literals do, and so does kOverviewHelp,
// whose buffer stays put because the string is const.
struct CommandHelp {
    // The command word alone, exactly as typed and in lower case. Actions and arguments are not
    // part of it: `license import FILE` is found under "license", and its help covers show, import
    // and backups together.
    const char* name;
    // The complete help, from its usage line to a final line feed, so whoever prints it need not
    // add one. It must not be null, since command_help makes a std::string from it.
    const char* text;
};

// An entry here is what makes a word a command for is_command. The name must match the spelling
// tested elsewhere: is_installer_command compares with "contents", "extract", "install" and
// "upgrade", so renaming "install" only here would make installer_options_error refuse --payload
// for the new word. Mind the comma after each name: neighbouring literals join silently, and
// without it name and text would fuse into one name with a null text. Apart from the overview's
// limits, numbers in the texts, such as exit code 5 for kExitKillRefused or the newest 10000 audit
// records, are typed in and must be edited along with the code they describe.
const CommandHelp kCommands[] = {
    {"servers", "Usage: voralic servers [--json]\n"
                "\n"
                "The servers the program's server menu offers: \"localhost\", the servers found\n"
                "through VORA_FILE, server_data and VORA_LICENSE_SERVER, each with its answer\n"
                "to the version request or why there is none. The server the program chooses at\n"
                "start-up (the first one at version 1.22 or higher) is marked with '*'.\n"
                "Exit code 3 when none of them qualifies.\n"},
    {"overview", kOverviewHelp.c_str()},
    {"version", "Usage: voralic version [--server TEXT] [--json]\n"
                "\n"
                "The server's version text.\n"},
    {"info", "Usage: voralic info [--server TEXT] [--json]\n"
             "\n"
             "The server information, as \"Server Info\" shows it.\n"},
    {"summary", "Usage: voralic summary [--server TEXT] [--json]\n"
                "\n"
                "The license summary, as \"License Summary\" shows it.\n"},
    {"jobs", "Usage: voralic jobs [--server TEXT] [--json]\n"
             "\n"
             "The running and the waiting jobs, as \"Licenses In Use\" shows them: one line per\n"
             "job with process id@host, user, program and start time.\n"},
    {"vendors", "Usage: voralic vendors [--server TEXT] [--json]\n"
                "\n"
                "The vendor license summary: each vendor with its customer and license file,\n"
                "followed by its products.\n"},
    {"product", "Usage: voralic product VENDOR PRODUCT [--server TEXT] [--json]\n"
                "\n"
                "The details of one product of a vendor. Exit code 4 when the server has none.\n"},
    {"kill", "Usage: voralic kill PID@HOST... [--server TEXT] [--json]\n"
             "\n"
             "Ends each job, named as the jobs command shows it (the process id, '@' and the\n"
             "host). The request carries the login name and is signed with the job-end key\n"
             "(VORA_JOB_END_KEY, or the file VORA_JOB_END_KEY_FILE names). A job the server\n"
             "does not end gives exit code 5, a request that fails exit code 4; with several\n"
             "jobs the first failure decides.\n"},
    {"audit", "Usage: voralic audit [--since TIME] [--json]\n"
              "\n"
              "The audit records of the administrators' changes, oldest first: ending a job,\n"
              "importing a license, installing, uninstalling, starting and stopping the\n"
              "service, a new installation, an upgrade and a license request, each with its\n"
              "target, result and result code, the face it came from (window, voralic, web),\n"
              "and the user and process the system journal (on Windows the Application event\n"
              "log) took it from. At most the newest 10000.\n"
              "\n"
              "TIME as journalctl takes it: \"YYYY-MM-DD HH:MM:SS\", \"YYYY-MM-DD HH:MM\" or\n"
              "\"YYYY-MM-DD\" in local time, \"today\", \"yesterday\", \"now\", or a span back\n"
              "from now such as \"-1h\", \"-30min\" or \"-2d\". A malformed TIME is a usage\n"
              "error. Exit code 6 when there is no journal, or this user may not read it (root\n"
              "and the groups systemd-journal and adm may).\n"},
    {"service",
     "Usage: voralic service status|log|install|uninstall|start|stop [--json]\n"
     "\n"
     "The license service \"VORA License Manager\", as the service page shows and\n"
     "changes it. status: its state and where it is installed. log: the last 100 lines\n"
     "of the server's log, ravodu.log beside its RAVODU.EXE. install: installs the\n"
     "service for the RAVODU.EXE beside voralic (for a voralic under /usr, the one in\n"
     "/var/lib/vora-license-manager). uninstall (the service must be stopped first),\n"
     "start and stop. VORA_SERVICE_MANAGER=system or user chooses the service manager,\n"
     "by default the system one, through polkit for an administrator who is not root.\n"
     "Each change prints the page's message and leaves an audit record. Exit code 10\n"
     "when the action failed (the page's SERVICE FAILURE), 11 when it was refused: the\n"
     "administrator's authorization was refused or dismissed (polkit's text follows).\n"},
    {"contents", "Usage: voralic --payload SETUP contents [--json]\n"
                 "\n"
                 "The payload of the installer SETUP (vora-license-setup) as its ARCHIVE\n"
                 "CONTENTS list shows it: the headings, then a line per file with its mark\n"
                 "(YES: extracted and installed). Exit code 12 when SETUP cannot be opened or\n"
                 "carries no payload.\n"},
    {"extract", "Usage: voralic --payload SETUP extract DIR [--json]\n"
                "\n"
                "The installer's \"Extract\": every file of the payload of SETUP into the\n"
                "existing folder DIR, each written whole beside its target and then put in\n"
                "place, as the form extracts them. Exit code 12 when SETUP cannot be opened or\n"
                "carries no payload, 13 when DIR is not a folder or a file could not be\n"
                "extracted.\n"},
    {"install",
     "Usage: voralic --payload SETUP install DIR [--copy-license] [--reregister] [--json]\n"
     "\n"
     "A new installation in the existing folder DIR from the payload of the installer\n"
     "SETUP (vora-license-setup), as the installer's \"Install\" does, with every\n"
     "member of the payload. Every file is written whole beside its target first and\n"
     "all are put in place together, or none. Without a service, the service is\n"
     "created for DIR's RAVODU.EXE. With one, --copy-license first copies its\n"
     "installation's license file into DIR (when that copy fails, nothing is\n"
     "installed and the service stays as it was), and --reregister points the\n"
     "service at DIR afterwards. An audit record is written. Exit code 12 when SETUP\n"
     "cannot be opened or carries no payload, 13 when nothing or not all was\n"
     "installed, 11 when the service change was refused.\n"},
    {"upgrade", "Usage: voralic --payload SETUP upgrade [--restart] [--json]\n"
                "\n"
                "Upgrades the installed service's installation in place from the payload of the\n"
                "installer SETUP, as the installer's \"Upgrade\" does: all of the payload's files\n"
                "or none, the installation's license file always kept. --restart stops the\n"
                "service once every new file is written and starts it again once they are in\n"
                "place. An audit record is written. Exit code 12 when SETUP cannot be opened or\n"
                "carries no payload, 13 when the upgrade was not made or the restart failed, 11\n"
                "when the restart was refused.\n"},
    {"license",
     "Usage: voralic license show [--json]\n"
     "       voralic license import FILE|- [--yes] [--json]\n"
     "       voralic license backups [--json]\n"
     "\n"
     "The license file (server_data) of the installed license service, in the folder of\n"
     "the service's program, as the request page's License File section shows it.\n"
     "\n"
     "show     the license, as \"View Existing\" shows it.\n"
     "import   puts FILE in its place, as \"Import License File\" does; \"-\" reads the\n"
     "         license from standard input, as \"Import Clipboard\" does. The license\n"
     "         in place is kept as the first free backup server_data.1 to server_data.999\n"
     "         after the question \"MODIFY LICENSE FILE\": --yes answers it yes; without\n"
     "         --yes it is asked on the terminal (standard input in the foreground), and\n"
     "         without a terminal the import is refused. A file that is not text (a NUL\n"
     "         byte or a control character other than tab, carriage return and line\n"
     "         feed) is refused, and nothing is changed.\n"
     "backups  the numbered backups: name, size in bytes and time of the last change.\n"
     "\n"
     "Exit code 7 when there is no installed service or the license cannot be read,\n"
     "imported or listed; exit code 8 when the question was answered no or could not be\n"
     "asked.\n"},
    {"request",
     "Usage: voralic request --company NAME --email ADDRESS --phone NUMBER\n"
     "                       [--fax NUMBER] [--output DIR] [--json]\n"
     "\n"
     "The license request, as the request page's GENERATE makes it: RAVODU.EXE, beside\n"
     "voralic or in the package's private folder, writes the server information\n"
     "(VORA_SERVER_INFO) within 5 s; its first four lines become the contact (the\n"
     "company, then EMAIL, FAX (N/A without --fax) and TELEPHONE), and it is saved as\n"
     "DIR/VORA_SERVER_INFO (by default in the current folder). The lines say where to\n"
     "mail it. A missing --company, --email or --phone, or a field with a line feed or\n"
     "another control character, is a usage error. Exit code 9 when the request was not\n"
     "generated or not saved. With --json the document carries the saved file's text as\n"
     "\"text\".\n"},
};

// Goes through the table from the top and returns the first entry whose name equals the whole
// word, case included: "kill" is found, while "Kill", "kil" and an empty string are not. Were a
// name entered twice, the later entry would never be reached. The result points into the static
// table, so it stays valid and must not be freed.
const CommandHelp* find(const std::string& command) {
    // Taken by reference on purpose: the address returned is that of the table's own element. A
    // copy in the loop variable would be gone on return and leave the caller a dangling pointer.
    for (const CommandHelp& c : kCommands)
        if (command == c.name)
            return &c;
    // Null is the one sign of an unknown word; command_help turns it into an empty text and
    // is_command into false.
    return nullptr;
}

} // namespace

// Returns one string literal with static storage, so the pointer stays valid for the whole run and
// the caller must not free it. Nothing in it is computed. A new command needs a line here as well
// as an entry in kCommands, whose order this list follows, and a new exit code needs a line here
// as well as a value in ExitCode.
const char* main_help() {
    // The pieces below are joined into a single text by the compiler, so each line of output needs
    // its own \n and its own leading spaces; a forgotten \n runs two lines together. The exit
    // codes repeat the numbers of cli/exit_codes.h, which has no 1, so the list goes from 0 to 2.
    return "Usage: voralic [--server TEXT] [--json] COMMAND [ARGUMENTS]\n"
           "       voralic COMMAND --help | voralic --help | voralic --version\n"
           "\n"
           "Asks VORA license servers what the VORA License Manager's pages show, and does\n"
           "the request page's work: the license file and the license request.\n"
           "\n"
           "Commands:\n"
           "  servers                the servers the program would offer, with their versions\n"
           "  overview [SERVER...]   those servers and the SERVERs, each up with its summary\n"
           "                         and vendors, or down, all asked at once\n"
           "  version                the server's version\n"
           "  info                   the server information\n"
           "  summary                the license summary\n"
           "  jobs                   the running and waiting jobs\n"
           "  vendors                the vendor license summary\n"
           "  product VENDOR PRODUCT the details of one product\n"
           "  kill PID@HOST...       end jobs\n"
           "  audit                  the audit records of the administrators' changes\n"
           "  service ACTION         the license service: status, log, install, uninstall,\n"
           "                         start, stop\n"
           "  contents               the payload of --payload SETUP, as its list shows it\n"
           "  extract DIR            extract the payload of --payload SETUP into DIR\n"
           "  install DIR            a new installation in DIR from --payload SETUP\n"
           "  upgrade                upgrade the service's installation from --payload SETUP\n"
           "  license show|backups   the installed license file, its numbered backups\n"
           "  license import FILE|-  put a new license file in place (- standard input)\n"
           "  request --company ...  generate and save a license request (VORA_SERVER_INFO)\n"
           "\n"
           "Options:\n"
           "  --server TEXT  the server to ask: host, port@host or a redundant group \"(a b c)\";\n"
           "                 without it, the server the program chooses at start-up\n"
           "  --json         one JSON document on standard output, also on failure\n"
           "  --since TIME   audit: the records from TIME on (\"2024-05-01 12:00:00\", \"-1h\")\n"
           "  --payload SETUP  install and upgrade: the installer that carries the payload\n"
           "  --copy-license --reregister  install: as the installer's toggles\n"
           "  --restart      upgrade: stop the service around it and start it again\n"
           "  --yes, -y      answer yes to the command's question (license import)\n"
           "  --help         this text, or a command's own\n"
           "  --version      the program's version and build date\n"
           "\n"
           "Failures are written to standard error: the program's message title, then its\n"
           "lines.\n"
           "\n"
           "Exit codes:\n"
           "  0  success\n"
           "  2  usage error: unknown command or option, missing or malformed argument\n"
           "  3  no usable server: none answers, or the server text is refused or unreachable\n"
           "  4  a request failed, or the server has no such product\n"
           "  5  a job was not ended: not found, not permitted, or no job-end key\n"
           "  6  the audit records cannot be read: no journal, or no permission to read it\n"
           "  7  the license was not shown, imported or listed: no installed service, a file\n"
           "     that cannot be read or written, or is not text\n"
           "  8  not confirmed: the question was answered no, or there was no terminal to ask\n"
           "     and no --yes\n"
           "  9  the license request was not made: RAVODU.EXE missing or failing, no server\n"
           "     information, or it could not be saved\n"

           " 10  the service action failed: not installed, already installed, still running,\n"
           "     timed out, or the service manager failed\n"
           " 11  a change was refused: no rights (the authorization was refused or dismissed)\n"
           " 12  the installer SETUP cannot be opened or carries no payload\n"
           " 13  the installation or upgrade was not made, or ended with errors\n";
}

// Gives the caller its own copy of the text found for the word. An empty result means the word is
// unknown, which works only as long as no entry in the table has an empty text; is_command gives
// the same answer without relying on that.
std::string command_help(const std::string& command) {
    // Points into the table, or is null for a word that is not there.
    const CommandHelp* c = find(command);
    // The test has to come before the text is read: an unknown word has no entry to read from.
    // Both branches are C strings, and the chosen one is converted to std::string on return.
    return c ? c->text : "";
}

// True exactly for the names in kCommands, compared whole and with case. Options such as "--json"
// and action words such as "import" are therefore not commands. It says nothing about whether the
// arguments after the word are valid, and a word added to the table is accepted here even before
// any code runs it.
bool is_command(const std::string& command) {
    return find(command) != nullptr;
}
