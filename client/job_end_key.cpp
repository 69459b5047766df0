/*
 * Turns 32 hexadecimal digits into the 16-byte key and mixes that key with a request into a
 * digest. The settings reader returns as soon as the direct variable parses; otherwise it goes on
 * to the file, whose mode bits are checked before its content is read. Both sources pass through
 * the same trimming and the same parser. A source that is set but unusable adds a line to the
 * problems, while an unset or empty variable adds none.
 */
#include "client/job_end_key.h"

#include "platform/text.h"
#include "platform/whole_file.h"

#include <cstdlib>

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Why the key file is not taken: a key that other users may read is known to them, one they
// may write is theirs. Empty when only its owner and group may. Windows keeps no such bits.
std::string key_file_exposed(const char* file) {
#ifdef _WIN32
    (void)file;
#else
    std::optional<unsigned> mode = regular_file_mode(file);
    // The mask keeps the bits for other users: mode 0640 gives 0 and passes, 0644 gives 4 and is
    // refused. A file without a mode passes here, and the read that follows decides.
    if (mode && (*mode & 0007))
        return std::string("VORA_JOB_END_KEY_FILE ") + file +
               " may be read or written by other users; allow its owner and group only "
               "(chmod o= " +
               file + ")";
#endif
    return std::string();
}

} // namespace

std::optional<JobEndKey> parse_job_end_key(const std::string& text) {
    // The exact length makes every index below, up to text[31], valid.
    if (text.size() != 32)
        return std::nullopt;
    JobEndKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        int hi = hex_value(text[2 * i]);
        int lo = hex_value(text[2 * i + 1]);
        // The -1 of a bad character has to be caught before the two digits are combined; "3f" then
        // gives 3 * 16 + 15 = 63.
        if (hi < 0 || lo < 0)
            return std::nullopt;
        key[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return key;
}

JobEndKeySettings read_job_end_key_settings() {
    JobEndKeySettings s;
    if (const char* v = std::getenv("VORA_JOB_END_KEY"); v && *v) {
        s.key = parse_job_end_key(trimmed(v));
        if (s.key)
            return s;
        s.problems.push_back("VORA_JOB_END_KEY is not 32 hexadecimal digits");
    }
    const char* file = std::getenv("VORA_JOB_END_KEY_FILE");
    if (!file || !*file)
        return s;
    if (std::string why = key_file_exposed(file); !why.empty()) {
        s.problems.push_back(why);
        return s;
    }
    std::string error;
    std::optional<std::string> text = read_whole_file(file, &error);
    if (!text) {
        s.problems.push_back(std::string("Cannot read VORA_JOB_END_KEY_FILE ") + file + ": " +
                             error);
        return s;
    }
    s.key = parse_job_end_key(trimmed(*text));
    if (!s.key)
        s.problems.push_back(std::string("VORA_JOB_END_KEY_FILE ") + file +
                             " does not hold 32 hexadecimal digits");
    return s;
}

std::optional<JobEndKey> job_end_key_from_settings() {
    return read_job_end_key_settings().key;
}

bool job_end_digest(const JobEndKey& key, std::span<const unsigned char> request, Md5Digest& out) {
    unsigned char sums[15];
    // Fifteen sums, since key[i + 1] already reaches the last byte at i = 14. Each wraps at 256:
    // 0xff + 0x02 gives 0x01.
    for (int i = 0; i < 15; ++i)
        sums[i] = static_cast<unsigned char>((key[i] + key[i + 1]) & 0xff);
    bool ok = md5_of({std::span<const unsigned char>(key.data(), 15), request,
                      std::span<const unsigned char>(sums, 15)},
                     out);
    // The sums reveal the key as much as the key itself.
    volatile unsigned char* wipe = sums;
    // Writes through a volatile pointer are carried out although the array is not read again. The
    // result is kept in ok first, so a failed digest is wiped too.
    for (int i = 0; i < 15; ++i)
        wipe[i] = 0;
    return ok;
}
