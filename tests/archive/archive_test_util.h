// Helpers for the archive tests: hand-made archives, a private working directory, programs run.
#pragma once

#include "run_program.h"
#include <cstdint>
#include <cstdio>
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

// Whether the file has the permission bits of mode as this system keeps them: all of them on
// POSIX; on Windows only the owner's write bit, as the read-only attribute.
::testing::AssertionResult has_mode(const fs::path& path, unsigned mode);

// A file of the build by its full path. The tests change folder, and Windows takes a path
// without a drive ("/work/...") on the drive of the current folder.
std::string build_file(const char* path);

// How make_directory_link made its link.
enum class DirectoryLink { none, made, made_by_host };

// Makes link a link to the directory target, as a user or an attacker may leave one where an
// archive is extracted: a symbolic link on POSIX, a junction (a reparse point) on Windows.
// Wine makes no junctions; there the host makes a symbolic link, which Wine shows as a reparse
// point but cannot remove.
DirectoryLink make_directory_link(const fs::path& target, const fs::path& link);

// Removes such a link, not what it links to.
void remove_directory_link(const fs::path& link);

// A stream that cannot seek: the read end of a pipe, whose write end stays open meanwhile.
struct PipeStream {
    FILE* read = nullptr;
    int write_fd = -1;
    PipeStream();
    ~PipeStream();
};

// A private directory for one test; the test runs inside its "work" folder, and "outside" is a
// sibling that extraction must never touch.
struct ArchiveDir : ::testing::Test {
    fs::path root, work, outside;
    fs::path saved_cwd;

    void SetUp() override;
    void TearDown() override;
};
