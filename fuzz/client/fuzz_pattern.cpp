// Pattern compilation, matching and substitution: the input is the pattern, the subject and the
// replacement, separated by zero bytes.
#include "client/pattern.h"
#include "fuzz/common/fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto fields = fuzz_fields(data, size, 3);
    const char* pattern = fields[0].c_str();
    const char* subject = fields[1].c_str();
    const char* replacement = fields[2].c_str();

    // The places start as null, so the checks after the match can tell a place the matcher filled
    // from one it left alone.
    const char* whole = nullptr;
    const char* g1 = nullptr;
    const char* g2 = nullptr;
    const char* g16[kPatternMaxGroups] = {};
    // Null is the answer for no match, in which case the places are not looked at.
    const char* end = pattern_match(subject, pattern, &whole, &g1, &g2);
    if (end != nullptr) {
        fuzz_require(end >= subject && end <= subject + std::strlen(subject), "end in subject");
        fuzz_require(std::strlen(whole) < kPatternSlotSize, "match fits its slot");
        fuzz_require(g1 != nullptr && g2 != nullptr, "group places are filled");
        // A caller may want no positions at all: the same match runs with no groups and a null
        // place for the whole match.
        std::span<const char** const> none;
        pattern_match_into(subject, pattern, nullptr, none);
        const char** places[kPatternMaxGroups];
        for (int i = 0; i < kPatternMaxGroups; ++i)
            places[i] = &g16[i];
        // Each element of places points at one element of g16, so what the matcher stores through
        // them is what the loop below checks.
        pattern_match_into(subject, pattern, &whole, places);
        for (const char* g : g16)
            fuzz_require(g != nullptr, "all 16 group places are filled");
    }
    // Substitution also runs for a pattern that did not match, and a null result is accepted.
    const char* result = pattern_substitute(subject, pattern, replacement);
    if (result != nullptr)
        fuzz_require(std::strlen(result) <= kPatternMaxResult, "result within its bound");
    return 0;
}
