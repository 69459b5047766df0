#include "client/md5.h"

#include <dlfcn.h>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

namespace {

// OpenSSL is opened on the first digest: most runs of the manager never end a job or ask for a
// product, and linking it would cost every start its loading and about 1.5 MB of memory.
struct Crypto {
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    decltype(&CRYPTO_memcmp) memcmp = nullptr;
};

#define VORA_STRINGIFY_(x) #x
#define VORA_STRINGIFY(x) VORA_STRINGIFY_(x)
// The library of the headers we were built with, not whatever libcrypto.so points at.
constexpr const char kLibrary[] = "libcrypto.so." VORA_STRINGIFY(OPENSSL_SHLIB_VERSION);

template <typename F> bool bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

Crypto load() {
    Crypto c;
    // Kept open for the rest of the run.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return {};
    const bool all =
        bind(library, "EVP_MD_CTX_new", c.ctxNew) && bind(library, "EVP_MD_CTX_free", c.ctxFree) &&
        bind(library, "EVP_md5", c.md5) && bind(library, "EVP_DigestInit_ex", c.init) &&
        bind(library, "EVP_DigestUpdate", c.update) &&
        bind(library, "EVP_DigestFinal_ex", c.final) && bind(library, "CRYPTO_memcmp", c.memcmp);
    return all ? c : Crypto{};
}

const Crypto* crypto() {
    static const Crypto c = load();
    return c.memcmp != nullptr ? &c : nullptr;
}

} // namespace

bool md5_of(std::initializer_list<std::span<const unsigned char>> parts, Md5Digest& out) {
    const Crypto* c = crypto();
    if (c == nullptr)
        return false;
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
    const Crypto* c = crypto();
    return c != nullptr && c->memcmp(a, b, 16) == 0;
}
