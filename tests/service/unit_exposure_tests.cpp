// The unit we write, measured as systemd measures a service's exposure: a license server on
// the network must score at most 2.0 ("OK"), where an unconfined service scores 9.6.
#include "service/systemd_unit.h"

#include "file_text.h"
#include "private_systemd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double kMostExposure = 2.0;

// The overall exposure systemd-analyze gives a unit file, or -1 when it gives none.
double exposure(const std::string& text, const fs::path& dir) {
    fs::path unit = dir / "vora-license-manager.service";
    WriteFile(unit, text);
    std::string line = FirstOutputLine("systemd-analyze security --offline=yes --no-pager '" +
                                       unit.string() + "' 2>&1 | grep 'Overall exposure'");
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(R"(: ([0-9]+\.[0-9]+))")))
        return -1;
    return std::stod(m[1]);
}

TEST(UnitExposure, TheSystemServiceIsConfined) {
    if (std::system("systemd-analyze --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    std::string tmpl = (fs::temp_directory_path() / "vora-exposure-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    fs::path dir = tmpl;
    for (const char* binary : {"/var/lib/vora-license-manager/RAVODU.EXE",
                               "/home/ann/vora/RAVODU.EXE", "/opt/vora 2/RAVODU.EXE"}) {
        auto text = unit_file_text("VORA License Manager", binary, false);
        ASSERT_TRUE(text);
        double score = exposure(*text, dir);
        EXPECT_GE(score, 0) << binary << ": no score\n" << *text;
        EXPECT_LE(score, kMostExposure) << binary;
        RecordProperty(binary, std::to_string(score));
    }
    fs::remove_all(dir);
}

} // namespace
