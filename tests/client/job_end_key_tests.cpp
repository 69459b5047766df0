// Which job-end key setting is used, and what is said when one is unusable.
#include "client/job_end_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The last pair of digits is ff, which lets the test check the final decoded byte.
constexpr const char* kGood = "00112233445566778899aabbccddeeff";
// Exactly 32 characters long, so it is the characters and not the length that make it unusable.
constexpr const char* kBadValue = "secret-but-not-hex-0123456789abc";

struct KeyCase {
    const char* name;
    const char* env;       // VORA_JOB_END_KEY, nullptr: unset
    const char* file_text; // the file VORA_JOB_END_KEY_FILE names, nullptr: unset
    bool missing_file;     // the variable names a file that does not exist
    unsigned mode;         // the file's permission bits
    bool key;              // a key results
    std::string problem;   // part of what is said, "" for nothing
};

// One string lets a single search cover every reported problem.
std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

} // namespace

TEST(JobEndKeySettings, MalformedSettingsAreNamedAndTheFileIsStillTried) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::string dir =
        std::filesystem::temp_directory_path() / ("job-end-key-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/key";
    // The good file has leading blanks, a final newline, upper-case digits and mode 0640, so all
    // of these must be accepted. Modes 0644 and 0662 differ in granting other users read or write
    // access.
    const KeyCase cases[] = {
        {"nothing set", nullptr, nullptr, false, 0600, false, ""},
        {"good variable", kGood, nullptr, false, 0600, true, ""},
        {"bad variable alone", kBadValue, nullptr, false, 0600, false,
         "VORA_JOB_END_KEY is not 32 hexadecimal digits"},
        {"bad variable, good file", kBadValue, "  00112233445566778899AABBCCDDEEFF\n", false, 0640,
         true, "VORA_JOB_END_KEY is not 32 hexadecimal digits"},
        {"bad file", nullptr, kBadValue, false, 0600, false,
         "VORA_JOB_END_KEY_FILE " + path + " does not hold 32 hexadecimal digits"},
        {"empty file", nullptr, "", false, 0600, false, "does not hold 32 hexadecimal digits"},
        {"missing file", nullptr, nullptr, true, 0600, false,
         "Cannot read VORA_JOB_END_KEY_FILE " + path + ": No such file"},
        // Known to every local user, or theirs to choose: refused, its path named.
        {"file readable by others", nullptr, kGood, false, 0644, false,
         "VORA_JOB_END_KEY_FILE " + path + " may be read or written by other users"},
        {"file writable by others", nullptr, kGood, false, 0662, false,
         "VORA_JOB_END_KEY_FILE " + path + " may be read or written by other users"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Text and permission bits of the previous case must not carry over, and the missing-file
        // case needs the path to be absent.
        std::filesystem::remove(path);
        // The environment outlives each round, so a variable the case leaves out has to be unset
        // explicitly.
        c.env ? setenv("VORA_JOB_END_KEY", c.env, 1) : unsetenv("VORA_JOB_END_KEY");
        if (c.file_text) {
            std::ofstream(path) << c.file_text;
            // Set explicitly after writing, because the mode of a newly created file depends on
            // the umask.
            std::filesystem::permissions(path, std::filesystem::perms(c.mode));
        }
        // The missing-file case sets the variable too, though nothing was written at the path.
        c.file_text || c.missing_file ? setenv("VORA_JOB_END_KEY_FILE", path.c_str(), 1)
                                      : unsetenv("VORA_JOB_END_KEY_FILE");
        JobEndKeySettings s = read_job_end_key_settings();
        EXPECT_EQ(s.key.has_value(), c.key);
        if (c.key) {
            EXPECT_EQ((*s.key)[15], 0xff);
        }
        const std::string said = join(s.problems);
        // An empty expected text is found in anything, so this check alone would let an unexpected
        // problem pass; the next one demands silence exactly when none is expected.
        EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        EXPECT_EQ(c.problem.empty(), said.empty()) << said;
        EXPECT_EQ(said.find(kBadValue), std::string::npos) << "the value is never shown";
        EXPECT_EQ(said.find(kGood), std::string::npos) << "the key is never shown";
    }
    // Later tests in the same process would otherwise inherit the last case's settings.
    unsetenv("VORA_JOB_END_KEY");
    unsetenv("VORA_JOB_END_KEY_FILE");
    std::filesystem::remove_all(dir);
}
