/*
 * Asks a server about one vendor's product and checks that the answer belongs to the question. A
 * time-based nonce goes out in the request and into the MD5 digest expected at the end of the
 * reply, so the request buffer must outlive the check. Once a connection is given, each path
 * through the call leaves it closed. The item texts are malloc'd, and the caller gives them back
 * through free_product_items.
 */
#include "client/md5.h"
#include "client/net_error.h"
#include "client/protocol.h"
#include "client/request_util.h"
#include "client/requests.h"
#include "client/wire.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The request, or empty when the names do not fit its buffer.
std::vector<unsigned char> product_request(uint32_t nonce, const char* vendor,
                                           const char* product) {
    size_t vlen = std::strlen(vendor) + 1;
    size_t plen = std::strlen(product) + 1;
    // Code, nonce, two length-prefixed names with their zero bytes, and the digest: "abc" and "xy"
    // give 2 + 4 + 2 + 4 + 2 + 3 + 16 = 33. The limit below also keeps both lengths within 16
    // bits.
    size_t size = 2 + 4 + 2 + vlen + 2 + plen + kDigestSize;
    if (size > kProductRequestMax)
        return {};
    std::vector<unsigned char> req(size);
    unsigned char* p = req.data();
    put_u16le(kReqProductInfo, p);
    put_u32le(nonce, p + 2);
    put_u16le(static_cast<uint16_t>(vlen), p + 6);
    std::memcpy(p + 8, vendor, vlen);
    p += 8 + vlen;
    put_u16le(static_cast<uint16_t>(plen), p);
    std::memcpy(p + 2, product, plen);
    Md5Digest d;
    if (!md5_of({std::span<const unsigned char>(req.data(), size - kDigestSize)}, d))
        return {};
    std::memcpy(req.data() + size - kDigestSize, d.data(), kDigestSize);
    return req;
}

bool reply_digest_ok(const unsigned char* nonce, const unsigned char* reply, size_t n) {
    Md5Digest d;
    return md5_of({std::span<const unsigned char>(nonce, 4),
                   std::span<const unsigned char>(reply, n - kDigestSize)},
                  d) &&
           md5_equal(d.data(), reply + n - kDigestSize);
}

void store_items(const unsigned char* reply, size_t n, char** items) {
    int stored = 0;
    for_each_item(reply + 4, n - 4 - kDigestSize, [&](std::string_view item) {
        if (stored >= kProductItemSlots - 1)
            return;
        char* copy = static_cast<char*>(std::malloc(item.size() + 1));
        // An item without memory is skipped and the next one takes its slot, so no gap hides later
        // texts from free_product_items.
        if (!copy)
            return;
        std::memcpy(copy, item.data(), item.size());
        copy[item.size()] = '\0';
        items[stored++] = copy;
    });
    items[stored] = nullptr;
}

} // namespace

int request_product_info(Connection* conn, const char* vendor, const char* product, char** items) {
    // Set before any failure can return, so free_product_items can run on the array whatever the
    // result.
    if (items)
        items[0] = nullptr;
    if (!conn)
        return kProductInfoFailed;
    uint32_t nonce = static_cast<uint32_t>(std::time(nullptr) & 0xffffffffu);
    std::vector<unsigned char> req;
    if (vendor && product)
        req = product_request(nonce, vendor, product);
    if (req.empty()) {
        // Missing names, names too long and a failed digest all arrive here as an empty request.
        net_set_error(kNetErrTooLong);
        conn_close(conn);
        return kProductInfoFailed;
    }
    if (!send_request(conn, req.data(), req.size()))
        return kProductInfoFailed;
    unsigned char reply[kProductReplyMax];
    long got = conn_recv(conn, reply, sizeof reply);
    conn_close(conn);
    if (got < 0)
        return kProductInfoFailed;
    size_t n = static_cast<size_t>(got);
    if (n < 2 || get_u16le(reply) != kReplyProductInfo)
        return kProductInfoOtherReply;
    // 20 bytes is the least: code, status and digest. Testing this first keeps the subtraction in
    // reply_digest_ok from wrapping.
    if (n <= kDigestSize || n < 4 + kDigestSize || !reply_digest_ok(req.data() + 2, reply, n))
        return kProductInfoBadDigest;
    if (items)
        store_items(reply, n, items);
    return get_u16le(reply + 2);
}

void free_product_items(char** items) {
    if (!items)
        return;
    for (int i = 0; i < kProductItemSlots && items[i]; ++i) {
        std::free(items[i]);
        items[i] = nullptr;
    }
}
