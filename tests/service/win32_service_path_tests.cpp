// The Windows service's command line: quoted when registered, unquoted when read back.
#include "service/win32_service_path.h"

#include <gtest/gtest.h>

TEST(Win32ServicePath, QuotedOnceAndReadBackAsThePath) {
    struct Case {
        const char* path;
        const char* command;
    };
    const Case cases[] = {
        {R"(C:\Program Files\VORA\RAVODU.EXE)", R"("C:\Program Files\VORA\RAVODU.EXE")"},
        {R"(C:\VORA\RAVODU.EXE)", R"("C:\VORA\RAVODU.EXE")"},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32_quoted_command(c.path), c.command) << c.path;
        EXPECT_EQ(win32_quoted_command(c.command), c.command) << "never quoted twice";
        EXPECT_EQ(win32_unquoted_command(c.command), c.path);
    }
}

TEST(Win32ServicePath, CommandsWithoutClosingQuotesAreLeftAsTheyAre) {
    // What another tool registered is given back as it is.
    for (const char* command :
         {R"(C:\VORA\RAVODU.EXE)", R"(")", R"("C:\VORA\RAVODU.EXE)", R"("C:\VORA\RAVODU.EXE" -x)"})
        EXPECT_EQ(win32_unquoted_command(command), command);
}
