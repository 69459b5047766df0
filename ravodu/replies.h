// The stand-in server's answers: one request in, the framed reply bytes out.
#pragma once

#include "client/job_end_key.h"
#include "ravodu/server_data.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Requests are small; a longer length prefix is refused before anything is read.
constexpr size_t kMaxRequestLength = 1024;

// Status of a product-details reply.
enum ProductStatus : uint16_t {
    kProductFound = 0,
    kProductUnknown = 1,
    kProductBadRequest = 2, // the request's digest or layout is wrong
};

struct Answer {
    std::vector<unsigned char> bytes; // framed replies, in order
    // Appends the replies that follow `bytes`, a piece at a time, as the peer reads them;
    // appends nothing once all are out. Empty when `bytes` is the whole answer.
    std::function<void(std::vector<unsigned char>&)> more;
    std::string log; // what the log line says about it; never key material
};

// Nothing for an unknown or malformed request: the connection is then closed unanswered.
// `key` absent: every end-job request is refused.
std::optional<Answer> answer_request(ServerData& data, const std::optional<JobEndKey>& key,
                                     const unsigned char* payload, size_t length);

// Every reply byte of the answer at once, `more` drained (for readers that are not peers).
std::vector<unsigned char> whole_reply(Answer& answer);

// One framed message appended to `out`.
void append_message(std::vector<unsigned char>& out, const unsigned char* payload, size_t length);
