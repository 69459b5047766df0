// The Windows build takes MD5 from the system's CNG provider rather than a cross-built OpenSSL.
#include "client/md5.h"

#include <windows.h>

#include <bcrypt.h>

namespace {

struct Hash {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~Hash() {
        if (hash)
            BCryptDestroyHash(hash);
        if (alg)
            BCryptCloseAlgorithmProvider(alg, 0);
    }
};

bool ok(NTSTATUS status) {
    return status >= 0;
}

} // namespace

bool md5_of(std::initializer_list<std::span<const unsigned char>> parts, Md5Digest& out) {
    Hash h;
    if (!ok(BCryptOpenAlgorithmProvider(&h.alg, BCRYPT_MD5_ALGORITHM, nullptr, 0)) ||
        !ok(BCryptCreateHash(h.alg, &h.hash, nullptr, 0, nullptr, 0, 0)))
        return false;
    for (auto part : parts)
        if (!ok(BCryptHashData(h.hash, const_cast<PUCHAR>(part.data()),
                               static_cast<ULONG>(part.size()), 0)))
            return false;
    return ok(BCryptFinishHash(h.hash, out.data(), static_cast<ULONG>(out.size()), 0));
}

bool md5_equal(const unsigned char* a, const unsigned char* b) {
    // Every byte is looked at, whatever differs first.
    volatile unsigned char diff = 0;
    for (int i = 0; i < 16; ++i)
        diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
