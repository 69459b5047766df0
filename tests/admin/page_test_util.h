// What the page work tests share: a private temporary directory, small file helpers, and
// dialogs that answer from a script and record what they were asked.
#pragma once

#include "admin/texts/page_dialogs.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ScratchDir {
    std::filesystem::path root;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path(const std::string& name) const { return (root / name).string(); }
};

void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
bool present(const std::string& path);

struct FakeDialogs {
    std::vector<PageMessage> messages;
    std::vector<PageMessage> questions;
    std::deque<bool> answers;
    std::deque<std::optional<std::string>> directories;
    std::vector<std::string> directory_prompts; // title and start, one string each
    std::deque<std::optional<std::string>> files;
    std::vector<std::vector<std::string>> file_prompts; // title, start, filter
    std::vector<bool> busy;

    // Asking for more than the script holds fails the test and cancels.
    PageDialogs dialogs();
};
