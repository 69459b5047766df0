// In the private user instance of scripts/with-user-systemd no journal listens: its tmpfs hides
// the machine's /run/systemd, the journal's socket with it. A user manager has no journal of
// its own, so the records of a change made there go nowhere, and writing one says so at once.
#include "admin/audit/audit_write.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(AuditWithoutJournal, WritingReturnsFalseAndTheChangeGoesOn) {
    ASSERT_FALSE(std::filesystem::exists("/run/systemd/journal/socket"))
        << "run through scripts/with-user-systemd";
    for (AuditResult result : {AuditResult::Done, AuditResult::Refused, AuditResult::Failed})
        EXPECT_FALSE(audit_write({AuditAction::ServiceStart, "VORA License Manager", result, 0,
                                  AuditFace::Voralic, ""}));
}
