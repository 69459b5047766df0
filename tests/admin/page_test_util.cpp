/*
 * Gives tests a temporary folder that cleans up after itself, helpers for whole-file text, and
 * scripted dialogs. The dialog callbacks log each request in FakeDialogs and take answers from the
 * front of its queues, so a test fills the queues first and reads the logs afterwards. The
 * callbacks hold a pointer to that object, which must outlive them.
 */
#include "page_test_util.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    root = MakeTempFolder("vora-page");
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Restores owner access to directories a test locked, or their contents could not be
        // removed. The iterator yields a directory before entering it, so the change comes in
        // time. Links are skipped because permissions would follow them to a target outside the
        // folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root, ec);
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings buffered write errors out here; a failure ends only this helper, not the
    // calling test.
    ASSERT_TRUE(out.flush()) << path;
}

std::string read_text(const std::string& path) {
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool present(const std::string& path) {
    std::error_code ec;
    // Looks at the link itself, so a dangling link counts as present.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

PageDialogs FakeDialogs::dialogs() {
    PageDialogs d;
    d.message = [this](const PageMessage& m) { messages.push_back(m); };
    d.question = [this](const PageMessage& m) {
        questions.push_back(m);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question " << m.title;
            return false;
        }
        bool yes = answers.front();
        answers.pop_front();
        return yes;
    };
    d.choose_directory = [this](const std::string& title, const std::string& start) {
        directory_prompts.push_back(title + "|" + start);
        if (directories.empty()) {
            ADD_FAILURE() << "unexpected directory dialog";
            return std::optional<std::string>();
        }
        // A queued nullopt is a scripted cancel and, unlike an empty queue, does not fail the
        // test.
        auto answer = directories.front();
        directories.pop_front();
        return answer;
    };
    d.choose_file = [this](const std::string& title, const std::string& start,
                           const std::string& filter) {
        file_prompts.push_back({title, start, filter});
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::optional<std::string>();
        }
        auto answer = files.front();
        files.pop_front();
        return answer;
    };
    d.busy = [this](bool on) { busy.push_back(on); };
    return d;
}
