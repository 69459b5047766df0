#include "platform/libcrypto.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

namespace {

#define VORA_STRINGIFY_(x) #x
#define VORA_STRINGIFY(x) VORA_STRINGIFY_(x)
// The library of the headers we were built with, not whatever libcrypto.so points at.
constexpr const char kLibrary[] = "libcrypto.so." VORA_STRINGIFY(OPENSSL_SHLIB_VERSION);

template <typename F> bool bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

LibCrypto load() {
    LibCrypto c;
    // Kept open for the rest of the run.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return {};
    const bool all =
        bind(library, "EVP_MD_CTX_new", c.ctxNew) && bind(library, "EVP_MD_CTX_free", c.ctxFree) &&
        bind(library, "EVP_md5", c.md5) && bind(library, "EVP_sha256", c.sha256) &&
        bind(library, "EVP_DigestInit_ex", c.init) && bind(library, "EVP_DigestUpdate", c.update) &&
        bind(library, "EVP_DigestFinal_ex", c.final) && bind(library, "CRYPTO_memcmp", c.memcmp);
    return all ? c : LibCrypto{};
}

} // namespace

const LibCrypto* libcrypto() {
    static const LibCrypto c = load();
    return c.memcmp != nullptr ? &c : nullptr;
}
