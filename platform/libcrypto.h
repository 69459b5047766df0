// OpenSSL's digest functions, from the libcrypto of the headers we were built with. The
// library is opened on the first use: most runs of the manager never take a digest, and
// linking it would cost every start its loading and about 1.5 MB of memory. POSIX only; the
// Windows build takes its digests from the system's CNG provider.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>

struct LibCrypto {
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    decltype(&CRYPTO_memcmp) memcmp = nullptr;
};

// The functions, every one of them bound; null when the library or one of them is missing.
const LibCrypto* libcrypto();
