/*
 * Wraps an OpenSSL digest context in a Sha256 that its unique_ptr frees. A digest is started, fed
 * any number of pieces, then finished.
 */
#include "platform/sha256.h"

#include "platform/libcrypto.h"

struct Sha256 {
    EVP_MD_CTX* ctx = nullptr;
};

void Sha256Deleter::operator()(Sha256* state) const {
    // A state exists only once the library was there.
    libcrypto()->ctxFree(state->ctx);
    delete state;
}

Sha256State sha256_start() {
    const LibCrypto* c = libcrypto();
    if (c == nullptr)
        return nullptr;
    // Owned from here, so a failure below frees the struct through the deleter; EVP_MD_CTX_free
    // accepts a null context.
    Sha256State state(new Sha256{c->ctxNew()});
    if (state->ctx == nullptr || c->init(state->ctx, c->sha256(), nullptr) != 1)
        return nullptr;
    return state;
}

bool sha256_add(Sha256& state, const void* data, std::size_t size) {
    return libcrypto()->update(state.ctx, data, size) == 1;
}

bool sha256_finish(Sha256& state, Sha256Digest& out) {
    unsigned int len = 0;
    return libcrypto()->final(state.ctx, out.data(), &len) == 1 && len == out.size();
}
