// The records in the Application event log, on Windows and under Wine: the source registered
// as the installer registers it, an event of every kind written, and what reading gives back.
#include "admin/audit/audit_ids.h"
#include "admin/audit/audit_read.h"
#include "admin/audit/audit_source.h"
#include "admin/audit/audit_write.h"
#include "platform/win32/event_user.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>

namespace {

using Clock = std::chrono::system_clock;

bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

DWORD registered_types() {
    DWORD types = 0;
    DWORD size = sizeof types;
    const std::wstring key =
        std::wstring(L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\") +
        kAuditEventSource;
    RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"TypesSupported", RRF_RT_REG_DWORD, nullptr,
                 &types, &size);
    return types;
}

AuditRecord kind_record(int kind, const std::string& mark) {
    return {static_cast<AuditAction>(kind),     mark + " " + std::to_string(kind),
            static_cast<AuditResult>(kind % 3), 100 + kind,
            static_cast<AuditFace>(kind % 3),   "TITLE\n" + std::to_string(kind)};
}

TEST(AuditEventLog, EveryKindIsWrittenUnderOurSource) {
    ASSERT_TRUE(audit_register_source("")) << GetLastError();
    EXPECT_EQ(registered_types(), DWORD(7));
    const Clock::time_point start = Clock::now() - std::chrono::seconds(2);
    const std::string mark =
        "eventlog-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(time(nullptr));
    for (int kind = 0; kind < kAuditActionCount; ++kind)
        EXPECT_TRUE(audit_write(kind_record(kind, mark))) << kind;

    AuditReading reading = audit_read(start, 100);
    std::vector<AuditEntry> ours;
    for (const AuditEntry& e : reading.entries)
        if (e.record.target.starts_with(mark))
            ours.push_back(e);
    if (under_wine()) {
        // Wine's advapi32 keeps no event: ReportEventW succeeds and only traces its strings
        // (WINEDEBUG=+eventlog), and ReadEventLogW finds the log empty. Reading says "no records",
        // as it does on a Windows whose log holds none of ours.
        EXPECT_EQ(reading.status, AuditReadStatus::Ok) << reading.error;
        EXPECT_TRUE(ours.empty());
    } else {
        ASSERT_EQ(reading.status, AuditReadStatus::Ok) << reading.error;
        ASSERT_EQ(ours.size(), size_t(kAuditActionCount));
        std::vector<unsigned char> sid = process_user_sid();
        for (int kind = 0; kind < kAuditActionCount; ++kind) {
            const AuditRecord want = audit_cleaned(kind_record(kind, mark));
            EXPECT_EQ(ours[kind].record.action, want.action);
            EXPECT_EQ(ours[kind].record.target, want.target);
            EXPECT_EQ(ours[kind].record.result, want.result);
            EXPECT_EQ(ours[kind].record.result_code, want.result_code);
            EXPECT_EQ(ours[kind].record.face, want.face);
            EXPECT_EQ(ours[kind].record.detail, "TITLE " + std::to_string(kind));
            EXPECT_EQ(ours[kind].user, sid_text(sid.data()));
        }
    }
    EXPECT_TRUE(audit_unregister_source());
    EXPECT_EQ(registered_types(), DWORD(0));
    EXPECT_TRUE(audit_unregister_source()) << "a second removal finds nothing and succeeds";
}

} // namespace
