/*
 * Checks the helpers that word messages: one turns a system error code or the recorded last error
 * into text, one gives the sentence for a launch code, and one cuts a block of text into lines.
 * The last error is shared state that each platform_set call replaces, so the tests set it just
 * before they read it.
 */
#include "admin/texts/message_texts.h"

#include "platform/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(FormatSystemError, CodesAndTheLastError) {
    EXPECT_EQ(FormatSystemError(0, 1024), "NO ERROR");
    EXPECT_EQ(FormatSystemError(ENOENT, 1024), "No such file or directory");
    platform_set_errno(EACCES);
    EXPECT_EQ(FormatSystemError(kThreadLastError, 1024), "Permission denied");
    // An error recorded with its own text gives that text in place of the one for its code,
    // without the line end.
    platform_set_error(5, "Access denied by the service manager.\r\n");
    EXPECT_EQ(FormatSystemError(kThreadLastError, 1024), "Access denied by the service manager.");
    platform_set_errno(0);
    EXPECT_EQ(FormatSystemError(kThreadLastError, 1024), "NO ERROR");
}

TEST(FormatSystemError, KeepsWithinTheRoom) {
    platform_set_error(1, std::string(500, 'x'));
    // The room includes one character beyond the text: 128 leaves 127, 3 leaves "No", and 0 leaves
    // nothing.
    EXPECT_EQ(FormatSystemError(kThreadLastError, 128).size(), 127u);
    EXPECT_EQ(FormatSystemError(ENOENT, 3), "No");
    EXPECT_EQ(FormatSystemError(ENOENT, 0), "");
}

TEST(LaunchErrorText, Table) {
    struct Case {
        intptr_t code;
        const char* text;
    } cases[] = {
        {33, "No Error."},
        {32, "Specified DLL was not found."},
        {4, "Unknown error."},
        {2, "Cannot find specified file."},
        {30, "DDE transaction could not be completeed because DDE was busy."},
        {0, "Unknown error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchErrorText(c.code), c.text) << c.code;
}

TEST(SplitLines, Cases) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* suffix;
        int max;
        Lines expected;
    } cases[] = {
        {"a\nb", "\n", 20, {"a", "b"}},
        {"a\nb", nullptr, 20, {"a"}},
        {"a\n\n", nullptr, 20, {"a", ""}},
        {"", nullptr, 20, {}},
        {"", "\n", 20, {""}},
    };
    // The suffix is added before the split, and text after the last \n is dropped: "a\nb" gives
    // just "a" until a "\n" suffix ends the "b".
    for (const Case& c : cases)
        EXPECT_EQ(SplitLines(c.text, c.suffix, c.max), c.expected) << c.text;
}

TEST(SplitLines, StopsAtTheLineLimitAndTheBuffer) {
    std::string block;
    for (int i = 1; i <= 25; ++i)
        block += "line " + std::to_string(i) + "\n";
    std::vector<std::string> lines = SplitLines(block, nullptr, 20);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.back(), "line 20");

    // The suffix that would end the last line no longer fits behind 8191 bytes of text.
    std::string big(8191, 'x');
    EXPECT_TRUE(SplitLines(big, "\n", 20).empty());
}
