#include "client/md5.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

bool md5_of(std::initializer_list<std::span<const unsigned char>> parts, Md5Digest& out) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return false;
    for (auto part : parts)
        if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1)
            return false;
    unsigned int len = 0;
    return EVP_DigestFinal_ex(ctx.get(), out.data(), &len) == 1 && len == out.size();
}

bool md5_equal(const unsigned char* a, const unsigned char* b) {
    return CRYPTO_memcmp(a, b, 16) == 0;
}
