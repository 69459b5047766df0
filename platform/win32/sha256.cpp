// The Windows build takes SHA-256 from the system's CNG provider rather than a cross-built
// OpenSSL.
#include "platform/sha256.h"

#include <windows.h>

#include <bcrypt.h>

// Both handles start as null, which the deleter relies on when sha256_start fails halfway.
struct Sha256 {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

bool ok(NTSTATUS status) {
    // An NTSTATUS is negative for warnings and errors, so zero is not the only success.
    return status >= 0;
}

} // namespace

// The hash is destroyed before the provider it was created from.
void Sha256Deleter::operator()(Sha256* state) const {
    if (state->hash)
        BCryptDestroyHash(state->hash);
    if (state->alg)
        BCryptCloseAlgorithmProvider(state->alg, 0);
    delete state;
}

Sha256State sha256_start() {
    Sha256State state(new Sha256);
    if (!ok(BCryptOpenAlgorithmProvider(&state->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !ok(BCryptCreateHash(state->alg, &state->hash, nullptr, 0, nullptr, 0, 0)))
        return nullptr;
    return state;
}

bool sha256_add(Sha256& state, const void* data, std::size_t size) {
    auto* p = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // CNG takes a 32-bit length, so larger input goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls.
        ULONG piece = size > (1u << 30) ? (1u << 30) : static_cast<ULONG>(size);
        if (!ok(BCryptHashData(state.hash, p, piece, 0)))
            return false;
        p += piece;
        size -= piece;
    }
    return true;
}

bool sha256_finish(Sha256& state, Sha256Digest& out) {
    // A finished hash object cannot take more data.
    return ok(BCryptFinishHash(state.hash, out.data(), static_cast<ULONG>(out.size()), 0));
}
