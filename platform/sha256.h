// SHA-256 digests taken piece by piece: OpenSSL's EVP interface, on Windows the system's CNG.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

using Sha256Digest = std::array<unsigned char, 32>;

struct Sha256; // the library's running state

struct Sha256Deleter {
    void operator()(Sha256* state) const;
};
using Sha256State = std::unique_ptr<Sha256, Sha256Deleter>;

// A new digest; null when the library cannot be had.
Sha256State sha256_start();

// Adds bytes to the digest. False when the library fails.
bool sha256_add(Sha256& state, const void* data, std::size_t size);

// The digest of everything added. False when the library fails.
bool sha256_finish(Sha256& state, Sha256Digest& out);
