// Why a reply ended before its server ended it: no answer at all, or one of the bounds of
// exchange_bounds.h passed. Kept per calling thread, as the last error is, because a reader
// closes its connection when it reports the end.
#pragma once

#include <cstdint>
#include <string>

enum class ReplyBreach {
    None,
    NoAnswer,    // value: the seconds waited without a byte
    Deadline,    // value: the seconds the exchange had
    Bytes,       // limit: kMaxReplyBytes
    Messages,    // limit: kMaxReplyMessages
    LongMessage, // value: the length announced, limit: what the reader takes
    Jobs,        // limit: kMaxListJobs
    Lines,       // limit: kMaxReplyLines
};

struct ReplyEnd {
    ReplyBreach breach = ReplyBreach::None;
    uint64_t value = 0;
    uint64_t limit = 0;
};

// Sets the calling thread's record; a request that starts resets it.
void note_reply_end(ReplyEnd end);

// The calling thread's record, which is reset.
ReplyEnd take_reply_end();

// One sentence for the user, e.g. "The server sent more than 500,000 jobs."; empty for None.
std::string reply_end_text(const ReplyEnd& end);

// Whole seconds for a message, at least 1.
uint64_t whole_seconds(int64_t ms);
