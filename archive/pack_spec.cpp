/*
 * Reads a packing spec into entries, keeping the order of its lines. pack_read_spec loads the
 * whole text and hands each line to pack_parse_line, which appends an entry, skips the line or
 * rejects it. The first rejected line ends the run, with its position in problem. Entries gathered
 * before that stay in the vector, so it is complete only on ARCHIVE_OKAY.
 */
#include "pack_spec.h"

#include "archive/archive_error.h"
#include "archive/archive_format.h"
#include "archive/archive_path.h"
#include "platform/text.h"
#include "platform/whole_file.h"

#include <sstream>

namespace {

bool parse_type(const std::string& word, int& type) {
    if (word == "file")
        type = 2;
    else if (word == "data")
        type = 0;
    else if (word == "dir")
        type = 1;
    else
        return false;
    return true;
}

bool parse_mode(const std::string& word, uint32_t& mode) {
    if (word.empty() || word.size() > 5)
        return false;
    mode = 0;
    for (char c : word) {
        if (c < '0' || c > '7')
            return false;
        // "0755" goes through 0, 7, 61 and 493.
        mode = mode * 8 + static_cast<uint32_t>(c - '0');
    }
    // Five digits can reach 077777, so the length limit alone is not enough.
    return mode <= 07777;
}

} // namespace

bool pack_parse_line(const std::string& raw, std::vector<PackEntry>& entries) {
    std::string line = trimmed(raw);
    if (line.empty() || line.front() == '#')
        return true;
    std::istringstream in(line);
    std::string type_word, mode_word;
    PackEntry e;
    // Extraction stops at whitespace, so a name cannot contain a blank, while a source can.
    if (!(in >> type_word >> e.name >> mode_word) || !parse_type(type_word, e.type) ||
        !parse_mode(mode_word, e.mode) || e.name.size() > archive_max_name ||
        !archive_name_is_safe(e.name))
        return false;
    std::getline(in, e.source);
    e.source = trimmed(e.source);
    // Rejects both mismatches: a file or data line without a source, and a directory line with
    // one.
    if (e.source.empty() != (e.type == 1))
        return false;
    entries.push_back(e);
    return true;
}

ArchiveErrorCode pack_read_spec(const char* path, std::vector<PackEntry>& entries,
                                PackProblem& problem) {
    entries.clear();
    if (!path || !*path) {
        problem = {PACK_NULL_SPEC, {}};
        return PACK_NULL_SPEC;
    }
    std::optional<std::string> text = read_whole_file(path, nullptr, FinalLink::follow);
    if (!text) {
        problem = {PACK_OPEN_SPEC_FAILED, path};
        return PACK_OPEN_SPEC_FAILED;
    }
    std::istringstream in(*text);
    std::string line;
    // Skipped lines are counted too, so the number reported is the line's place in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!pack_parse_line(line, entries)) {
            problem = {PACK_MALFORMED_LINE,
                       std::string(path) + ":" + std::to_string(number) + ": " + line};
            return PACK_MALFORMED_LINE;
        }
    }
    if (entries.empty()) {
        problem = {PACK_NO_MEMBERS, path};
        return PACK_NO_MEMBERS;
    }
    return ARCHIVE_OKAY;
}
