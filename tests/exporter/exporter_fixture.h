// A test with a private folder and an exporter of its own, stopped whatever way the test ends.
#pragma once

#include "exporter_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

struct ExporterFixture : ::testing::Test {
    std::string dir;
    ExporterProcess exporter;

    void SetUp() override { dir = MakeTempFolder("vora-exporter-").string(); }
    void TearDown() override {
        exporter.child.stop();
        std::filesystem::remove_all(dir);
    }
};
