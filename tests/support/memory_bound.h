// The memory bounds tests hold programs to, for builds as they ship. Under AddressSanitizer a
// program holds its shadow memory and a quarantine of freed blocks (256 MB by default) beside
// what it uses, so a sanitized build gets that much more room: the bound still catches a
// program that grows without end.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// The bound in kB for a shipped build's bound of `kb`.
constexpr long MemoryBoundKb(long kb) {
    return kSanitizedBuild ? 4 * kb + 256 * 1024 : kb;
}
