// Helpers for the installer tests: archives packed with vora-pack, the installer state over
// one, recorded dialogs, a private directory and a fake desktop opener.
#pragma once

#include "admin/installer/installer_state.h"
#include "archive/archive_member.h"
#include "file_text.h"
#include "loopback_port.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// One member for vora-pack: type "file", "data" or "dir"; the source is ignored for "dir".
struct PackMember {
    std::string type;
    std::string name;
    std::string mode;
    fs::path source;
};

// Packs the members into archive with vora-pack; false when it did not pack them all.
bool PackArchive(const std::vector<PackMember>& members, const fs::path& archive);

unsigned FileMode(const fs::path& path);

// The installer state over an archive file, as the start-up makes it.
struct OpenInstaller {
    ArchiveList table;
    FILE* file = nullptr;
    InstallerState state;

    bool Open(const fs::path& archive);
    ~OpenInstaller();
};

// Messages compare by title and lines; failures print both.
bool operator==(const PageMessage& a, const PageMessage& b);
void PrintTo(const PageMessage& m, std::ostream* os);

// Dialogs that record every message and answer nothing.
struct RecordedDialogs {
    std::vector<PageMessage> messages;
    std::vector<bool> busy;
    int extractions_finished = 0; // extractions that went on to open their directory
    PageDialogs dialogs();
    std::vector<std::string> Titles() const;
};

// A private folder for one test, left as the current directory was; a fake xdg-open on PATH
// records a line for each run: where it was run and with what.
struct InstallerDir : ::testing::Test {
    fs::path root;
    fs::path saved_cwd;
    std::string saved_path;
    RecordedDialogs recorded;

    void SetUp() override;
    // Waits for the openers of the finished extractions, so none outlives the folder.
    void TearDown() override;

    fs::path opened_record() const { return root / "opened"; }
    // The last opener line ("<cwd> <arguments>") once every finished extraction has written
    // one; "" after the deadline.
    std::string WaitForOpened() const;
};
