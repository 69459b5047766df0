/*
 * Checks which folder SimpleBrowseStartOfText picks to start browsing from, given the text already
 * typed. An empty result means that the text offers no usable folder.
 */
#include "builder/browse.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class BrowseStart : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeTempFolder("browse").string();
        // Creates an empty file, so that the cases cover a file that exists as well as one that
        // does not; both give the folder before the last separator.
        std::fclose(std::fopen((dir_ + "/license.dat").c_str(), "w"));
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_F(BrowseStart, KeepsADirectoryOrTheDirectoryBeforeTheLastSeparator) {
    const struct {
        std::string text;
        std::optional<std::string> start;
    } cases[] = {
        {"", std::nullopt},
        {dir_, dir_},
        {dir_ + "/license.dat", dir_ + "/"},
        {dir_ + "/not-there.dat", dir_ + "/"},
        // A trailing separator is not where the search begins.
        {dir_ + "/gone/", dir_ + "/"},
        {dir_ + "/gone/license.dat", std::nullopt},
        {"license.dat", std::nullopt},
        {"/", "/"},
        {"/x", "/"},
        {"x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.start, SimpleBrowseStartOfText(c.text)) << c.text;
}

} // namespace
