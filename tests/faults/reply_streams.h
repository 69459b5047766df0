// Realistic replies of every kind, as a license server sends them, and the client calls that read
// them back as texts, so that a faulty reply can be compared with a clean one.
#pragma once

#include "client/connection.h"

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;
using Results = std::vector<std::string>;

// The framed messages of one reply and where each begins.
struct Stream {
    Bytes bytes;
    std::vector<size_t> starts; // offset of each message, then the total length
};

Stream frame_all(const std::vector<Bytes>& messages);

// The messages that lie wholly in the first `pos` bytes.
size_t whole_messages_before(const Stream& stream, size_t pos);

struct ReplyKind {
    std::string name;
    // The payloads the server sends for a request (the product reply signs the request's nonce).
    std::function<std::vector<Bytes>(const Bytes& request)> messages;
    // Sends the request over `conn` and reads replies to their end.
    std::function<Results(Connection* conn)> read;
    // What a reply read as when it ends cleanly after [i] whole messages; the last is the
    // whole reply.
    std::vector<Results> after;
    // For a reply of one message: judges a corrupted reply (empty = fine). Without it, what the
    // messages before the corrupted one gave must come first.
    std::function<std::string(size_t pos, const Results& got)> judge_corrupt;
};

std::vector<Bytes> job_messages();
std::vector<Bytes> info_messages();
std::vector<Bytes> summary_messages();
std::vector<Bytes> vendor_messages();
std::vector<Bytes> product_messages(const Bytes& request);
std::vector<Bytes> end_job_messages();
std::vector<Bytes> version_messages();

// Job records, information lines, summary text, vendor lines, product details, end-job and
// version replies, read with the client's own readers.
std::vector<ReplyKind> client_reply_kinds();

// The first counts[i] results of `full`, for each i.
std::vector<Results> prefixes(const Results& full, const std::vector<size_t>& counts);

// At most this many results are taken from a reader that never reports its end.
constexpr size_t kMaxResults = 1000;
