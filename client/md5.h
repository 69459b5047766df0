// MD5 digests for the product and job-end requests: OpenSSL's EVP interface, on Windows the
// system's CNG (win32/md5.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <span>

using Md5Digest = std::array<unsigned char, 16>;

// The digest of the parts, one after the other. False when the library fails.
bool md5_of(std::initializer_list<std::span<const unsigned char>> parts, Md5Digest& out);

// Compares in constant time, so a peer cannot learn a digest byte by byte.
bool md5_equal(const unsigned char* a, const unsigned char* b);
