// The compiler and backtracking matcher behind pattern_match and pattern_substitute.
#pragma once

#include "client/pattern.h"

struct CompiledPattern {
    unsigned char code[kPatternCompiledSize];
    bool anchored = false;
    int group_count = 0;
};

struct PatternMatch {
    const char* start = nullptr;
    const char* end = nullptr;
    // Groups 1 to 16 at index 0 to 15; NULL when the group took part in no match.
    const char* group_start[kPatternMaxGroups] = {};
    const char* group_end[kPatternMaxGroups] = {};
};

// Compiles `pattern` as it stands (newlines already written as "\n"); false when it is
// malformed or its compiled form does not fit.
bool pattern_compile(const char* pattern, CompiledPattern& out);

// Finds the leftmost match; false when there is none.
bool pattern_execute(const CompiledPattern& compiled, const char* subject, PatternMatch& match);
