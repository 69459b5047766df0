// What the tests against a booted system manager share, in the container that
// scripts/with-system-systemd boots: an installation of the license server made as the package
// makes /var/lib/vora-license-manager (the service's user owns it, the license administrators'
// group may write it), and a way to run the current test again as one of the container's users
// in a login session of their own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/types.h>

// The group of license administrators, who may write the service's installation.
inline constexpr char kLicenseAdminGroup[] = "vora-license-admin";

// Whether the license server at the loopback port answers a version query.
bool ServerAnswers(int port);

uid_t UserId(const std::string& user);
gid_t GroupId(const std::string& group);

// A property of a unit of the system manager.
std::string SystemUnitProperty(const std::string& unit, const std::string& property);

struct BootedSystem : ::testing::Test {
    std::string name;
    std::string unit;
    std::filesystem::path install_dir; // the service's installation
    std::string service_exe;
    int port = 0;

    void SetUp() override;
    void TearDown() override;

    // The part of the test running as another user: "" for root's part, else what run_as gave.
    static std::string Role();

    std::filesystem::path unit_file() const;
    std::filesystem::path wants_link() const;

    // Runs this test again as `user`, in a login session of its own (runuser -l goes through
    // PAM, and so through logind), which ends when the run does; Role() there is `role`, and the
    // name, port and installation are this one's. Its exit status. `on_seat`: a graphical
    // session on seat0, as a desktop login makes, where polkit keeps an authorization a while.
    int run_as(const std::string& user, const std::string& role, bool on_seat = false);
};
