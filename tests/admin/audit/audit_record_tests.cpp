// The records as they are written: fields that cannot forge another field or line, within their
// bounds, and names and ids that never change.
#include "admin/audit/audit_bounds.h"
#include "admin/audit/audit_ids.h"
#include "admin/audit/audit_record.h"
#include "admin/audit/event_fields.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One input of audit_field_text with its byte limit and the exact text expected back; what names
// the case when it fails.
struct FieldCase {
    const char* what;
    std::string text;
    size_t max;
    std::string want;
};

TEST(AuditFieldText, ControlsAndBrokenBytesCannotStartAnotherField) {
    // A control character becomes one space, even the two-byte C1 character, while bytes that are
    // not valid UTF-8 become one question mark apiece, so the encoded surrogate gives three. A cut
    // may not split a character: "ab" and the euro sign take 5 bytes, a limit of 4 falls inside
    // the euro sign, and 2 bytes remain. The NUL case passes its length of 5, as a plain literal
    // would end at the NUL.
    const FieldCase cases[] = {
        {"line feed", "srv\nVORA_RESULT=done", 100, "srv VORA_RESULT=done"},
        {"carriage return", "a\rb", 100, "a b"},
        {"tab and NUL", std::string("a\tb\0c", 5), 100, "a b c"},
        {"DEL",
         "a\x7f"
         "b",
         100, "a b"},
        {"C1 next line",
         "a\xc2\x85"
         "b",
         100, "a b"},
        {"escape sequence", "\x1b[2Jx", 100, " [2Jx"},
        {"invalid byte",
         "a\xff"
         "b",
         100, "a?b"},
        {"overlong slash", "a\xc0\xaf", 100, "a??"},
        {"surrogate", "\xed\xa0\x80", 100, "???"},
        {"UTF-8 kept", "Jürgen \xe2\x82\xac", 100, "Jürgen \xe2\x82\xac"},
        {"cut at a character", "ab\xe2\x82\xac", 4, "ab"},
        {"cut exactly", "abcd", 4, "abcd"},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(audit_field_text(c.text, c.max), c.want) << c.what;
}

TEST(AuditRecord, CleanedRecordKeepsItsBounds) {
    AuditRecord r;
    // 100001 bytes of one-byte characters, so the cut can land exactly on the limit and the size
    // checks below can ask for equality.
    r.target = std::string(100000, 't') + "\n";
    r.detail = "Kill Job\nVORA_FACE=window" + std::string(100000, 'd');
    const AuditRecord c = audit_cleaned(r);
    EXPECT_EQ(c.target.size(), kMaxAuditTargetBytes);
    EXPECT_EQ(c.detail.size(), kMaxAuditDetailBytes);
    EXPECT_EQ(c.detail.find('\n'), std::string::npos);
    EXPECT_EQ(audit_message(c).find('\n'), std::string::npos);
}

TEST(AuditRecord, MessageNamesActionTargetResultAndFace) {
    AuditRecord r{AuditAction::EndJob,  "27001@srv 1234@host",
                  AuditResult::Refused, 4,
                  AuditFace::Voralic,   "Kill Job"};
    // The number in brackets is the result code, and the detail follows the last colon.
    EXPECT_EQ(audit_message(r), "end-job 27001@srv 1234@host: refused (4) from voralic: Kill Job");
}

TEST(AuditIds, EveryActionHasItsOwnNameMessageIdAndEventId) {
    // A set drops duplicates, so two actions sharing a name or id would leave it smaller than the
    // number of actions.
    std::set<std::string> names, ids;
    std::set<unsigned> events;
    for (int a = 0; a < kAuditActionCount; ++a) {
        const AuditAction action = static_cast<AuditAction>(a);
        const std::string id = audit_message_id(action);
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(audit_action_of_message_id(id), action);
        EXPECT_EQ(audit_action_of_event_id(audit_event_id(action)), action);
        EXPECT_EQ(audit_action_named(audit_action_name(action)), action);
        names.insert(audit_action_name(action));
        ids.insert(id);
        events.insert(audit_event_id(action));
    }
    EXPECT_EQ(names.size(), size_t(kAuditActionCount));
    EXPECT_EQ(ids.size(), size_t(kAuditActionCount));
    EXPECT_EQ(events.size(), size_t(kAuditActionCount));
    // Unknown names and ids give an empty result, not some default action, result or face.
    EXPECT_FALSE(audit_action_of_message_id("00000000000000000000000000000000"));
    EXPECT_FALSE(audit_result_named("ok"));
    EXPECT_FALSE(audit_face_named(""));
}

TEST(AuditEventFields, RoundTripAndForeignStringsAreRefused) {
    AuditRecord r{AuditAction::ServiceStop, "VORA License Manager", AuditResult::Failed, 1062,
                  AuditFace::Window,        "SERVICE ERROR"};
    std::vector<std::string> s = event_strings(r);
    ASSERT_EQ(s.size(), 7u);
    // The strings carry the action as well as the event id does, which is why the same list is
    // refused below under ServiceStart.
    std::optional<AuditRecord> back = event_record(AuditAction::ServiceStop, s);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->target, r.target);
    EXPECT_EQ(back->result, r.result);
    EXPECT_EQ(back->result_code, 1062);
    EXPECT_EQ(back->face, r.face);
    EXPECT_EQ(back->detail, r.detail);
    // Another action's event id, a foreign result and a short list are not ours.
    EXPECT_FALSE(event_record(AuditAction::ServiceStart, s));
    std::vector<std::string> foreign = s;
    // Index 3 holds the result; the other six strings stay valid, so the refusal can come from
    // this one alone.
    foreign[3] = "succeeded";
    EXPECT_FALSE(event_record(AuditAction::ServiceStop, foreign));
    // An iterator pair: a list of the first three strings.
    EXPECT_FALSE(event_record(AuditAction::ServiceStop, {s.begin(), s.begin() + 3}));
}

} // namespace
