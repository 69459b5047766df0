// The units we ship, measured as systemd measures a service's exposure: a license server and
// its exporter on the network must score at most 1.5, where an unconfined service scores 9.6.
#include "service/systemd_unit.h"
#include "temp_folder.h"

#include "file_text.h"
#include "private_systemd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// On systemd's scale a lower score means a more confined service, so this is an upper limit.
constexpr double kMostExposure = 1.5;

double offline_exposure(const fs::path& unit) {
    // Offline, systemd-analyze reads the unit from the file, so the service need not be installed.
    // The quotes keep a path with blanks one word for the shell.
    return SecurityExposure("--offline=yes '" + unit.string() + "'");
}

class UnitExposure : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping leaves SetUp before the folder is made, which is why TearDown checks for an
        // empty dir.
        if (std::system("systemd-analyze --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "systemd-analyze is not installed";
        dir = MakeTempFolder("vora-exposure");
    }
    void TearDown() override {
        if (!dir.empty())
            fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(UnitExposure, TheSystemServiceIsConfined) {
    // The sandbox lines depend on where the program lies, so a system folder, a home and a path
    // with a blank are each scored.
    for (const char* binary : {"/var/lib/vora-license-manager/RAVODU.EXE",
                               "/home/ann/vora/RAVODU.EXE", "/opt/vora 2/RAVODU.EXE"}) {
        auto text = unit_file_text("VORA License Manager", binary, false);
        ASSERT_TRUE(text);
        fs::path unit = dir / "vora-license-manager.service";
        WriteFile(unit, *text);
        double score = offline_exposure(unit);
        // A negative score means none was read and would otherwise pass the upper limit.
        EXPECT_GE(score, 0) << binary << ": no score\n" << *text;
        EXPECT_LE(score, kMostExposure) << binary;
        RecordProperty(binary, std::to_string(score));
    }
}

TEST_F(UnitExposure, TheExporterIsConfined) {
    double score = offline_exposure(VORA_EXPORTER_UNIT);
    EXPECT_GE(score, 0) << "no score";
    EXPECT_LE(score, kMostExposure);
    RecordProperty("exporter", std::to_string(score));
}

} // namespace
