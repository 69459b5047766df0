/*
 * Computes MD5 through the OpenSSL functions that libcrypto() supplies, feeding all parts into one
 * context, and compares digests with the library's own memcmp. Without the library, the digest
 * fails and the comparison reports a difference.
 */
#include "client/md5.h"

#include "platform/libcrypto.h"

#include <memory>

bool md5_of(std::initializer_list<std::span<const unsigned char>> parts, Md5Digest& out) {
    const LibCrypto* c = libcrypto();
    if (c == nullptr)
        return false;
    // Owning the context here frees it on each early return.
    std::unique_ptr<EVP_MD_CTX, decltype(c->ctxFree)> ctx(c->ctxNew(), c->ctxFree);
    if (!ctx || c->init(ctx.get(), c->md5(), nullptr) != 1)
        return false;
    for (auto part : parts)
        if (c->update(ctx.get(), part.data(), part.size()) != 1)
            return false;
    unsigned int len = 0;
    return c->final(ctx.get(), out.data(), &len) == 1 && len == out.size();
}

bool md5_equal(const unsigned char* a, const unsigned char* b) {
    // Digests are only compared after md5_of made one, so the library is there.
    const LibCrypto* c = libcrypto();
    return c != nullptr && c->memcmp(a, b, 16) == 0;
}
