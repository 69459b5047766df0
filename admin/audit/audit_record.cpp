/*
 * Turns audit records into text and names back into values. The name tables serve both directions:
 * the enum's value indexes them, and a search returns the index as the value. Free text goes
 * through audit_field_text, which walks it one UTF-8 character at a time, and audit_message joins
 * the parts into the line people read.
 */
#include "admin/audit/audit_record.h"

#include "admin/audit/audit_bounds.h"

#include <array>
#include <cstdint>

namespace {

// The order is that of AuditAction, and likewise for the two tables below: a name out of place
// would label records wrongly and be read back as another value.
const std::array<const char*, kAuditActionCount> kActionNames = {
    "end-job",      "license-import",   "service-install", "service-uninstall", "service-start",
    "service-stop", "new-installation", "upgrade",         "request",
};
const std::array<const char*, 3> kResultNames = {"done", "refused", "failed"};
const std::array<const char*, 3> kFaceNames = {"window", "voralic", "web"};

template <typename Enum, size_t N>
std::optional<Enum> named(const std::array<const char*, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<Enum>(i);
    return std::nullopt;
}

// The length of the well-formed UTF-8 character at text[i], or 0.
size_t utf8_length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    // 0x80 to 0xbf only continue a character, 0xc0 and 0xc1 could only start overlong forms, and
    // 0xf5 upwards would pass U+10FFFF; none of them can lead.
    size_t n = lead < 0x80                   ? 1
               : lead >= 0xc2 && lead < 0xe0 ? 2
               : lead >= 0xe0 && lead < 0xf0 ? 3
               : lead >= 0xf0 && lead < 0xf5 ? 4
                                             : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    const uint8_t second = n > 1 ? byte(i + 1) : 0;
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0) ||
        (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second >= 0x90))
        return 0;
    return n;
}

bool is_control(std::string_view character) {
    const auto first = static_cast<uint8_t>(character[0]);
    // The C1 controls take two bytes in UTF-8: U+0085 is c2 85, while c2 a0 is a printable
    // no-break space and stays.
    if (character.size() == 1)
        return first < 0x20 || first == 0x7f;
    // U+0080 to U+009F.
    return character.size() == 2 && first == 0xc2 && static_cast<uint8_t>(character[1]) < 0xa0;
}

} // namespace

const char* audit_action_name(AuditAction action) {
    return kActionNames[static_cast<size_t>(action)];
}

const char* audit_result_name(AuditResult result) {
    return kResultNames[static_cast<size_t>(result)];
}

const char* audit_face_name(AuditFace face) {
    return kFaceNames[static_cast<size_t>(face)];
}

std::optional<AuditAction> audit_action_named(std::string_view name) {
    return named<AuditAction>(kActionNames, name);
}

std::optional<AuditResult> audit_result_named(std::string_view name) {
    return named<AuditResult>(kResultNames, name);
}

std::optional<AuditFace> audit_face_named(std::string_view name) {
    return named<AuditFace>(kFaceNames, name);
}

std::string audit_field_text(std::string_view text, size_t max_bytes) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8_length(text, i);
        // A malformed sequence is passed one byte at a time, so e0 80 80 becomes three question
        // marks and reading resumes at the next good character.
        std::string_view character = text.substr(i, n ? n : 1);
        if (n == 0)
            character = "?";
        else if (is_control(character))
            character = " ";
        // Counts the replacement, not the original. With 199 of 200 bytes used, a two-byte
        // character no longer fits and the text ends at 199.
        if (out.size() + character.size() > max_bytes)
            break;
        out += character;
        i += n ? n : 1;
    }
    return out;
}

// Cleaning a cleaned record changes nothing, so the writers and the readers can both apply it.
AuditRecord audit_cleaned(const AuditRecord& record) {
    AuditRecord r = record;
    r.target = audit_field_text(record.target, kMaxAuditTargetBytes);
    r.detail = audit_field_text(record.detail, kMaxAuditDetailBytes);
    return r;
}

std::string audit_message(const AuditRecord& record) {
    std::string m = audit_action_name(record.action);
    // Without a target the line reads "request: done (0) from window".
    if (!record.target.empty())
        m += " " + record.target;
    m += std::string(": ") + audit_result_name(record.result) + " (" +
         std::to_string(record.result_code) + ") from " + audit_face_name(record.face);
    if (!record.detail.empty())
        m += ": " + record.detail;
    return m;
}
