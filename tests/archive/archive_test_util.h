// Helpers for the archive tests: hand-made archives, a private working directory, programs run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct RawMember {
    int type;
    std::string name;
    uint32_t mode;
    std::string data; // written for types 0 and 2
};

// The table record of one member, as the format lays it out.
std::string raw_record(const RawMember& m);

// The trailer for a table of the given length.
std::string raw_trailer(uint32_t table_length);

// A well-formed archive: the data, the table and the trailer.
std::string raw_archive(const std::vector<RawMember>& members);

void write_file(const fs::path& path, const std::string& bytes);
std::string read_file(const fs::path& path);
unsigned file_mode(const fs::path& path);

// Runs a program with arguments, its standard output and error into output; the exit status,
// or -1 when it did not exit normally.
int run_program(const std::vector<std::string>& argv, std::string& output);

// A private directory for one test; the test runs inside its "work" folder, and "outside" is a
// sibling that extraction must never touch.
struct ArchiveDir : ::testing::Test {
    fs::path root, work, outside;
    fs::path saved_cwd;

    void SetUp() override;
    void TearDown() override;
};
