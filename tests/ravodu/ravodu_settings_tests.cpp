// What RAVODU.EXE says in its log about the settings it starts with.
#include "ravodu_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(RavoduSettings, AMalformedKeyIsNamedNeverShown) {
    // The right length, 32 characters, but "zz" is not hexadecimal, so only the digits can be at
    // fault.
    const std::string bad = "zz112233445566778899aabbccddeeff";
    RavoduProcess server;
    ASSERT_TRUE(server.start("HOST: 127.0.0.1\n", {}, bad));
    // A bad key does not keep the server from starting or from ending normally.
    EXPECT_EQ(server.stop(), 0);
    const std::string log = server.log();
    EXPECT_NE(log.find("VORA_JOB_END_KEY is not 32 hexadecimal digits"), std::string::npos) << log;
    EXPECT_NE(log.find("no usable job-end key: ending jobs refused"), std::string::npos) << log;
    // The log may name the setting but must not repeat its value.
    EXPECT_EQ(log.find(bad), std::string::npos);
}

TEST(RavoduSettings, APortOutsideTheRangeStopsTheStartAndSaysWhichLine) {
    const std::string dir = make_temp_dir();
    std::ofstream(dir + "/server_data") << "HOST1: a\nHOST2: localhost\nPORT2: 70000\n";
    // Runs to its end without a port file, since the start must fail; -1 here would mean it was
    // still running after 20 seconds.
    EXPECT_EQ(run_ravodu(dir, {"--data", dir + "/server_data"}), 1);
    std::ifstream in(dir + "/ravodu.log");
    std::ostringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("the PORT line of member 2 of server_data names 70000, outside 1 to "
                             "65535"),
              std::string::npos)
        << log.str();
    // No RavoduProcess owns this folder, so the test removes it itself.
    std::filesystem::remove_all(dir);
}
