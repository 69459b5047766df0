/*
 * Keeps why the last reply on this thread was cut short and turns such a record into a sentence. A
 * reader notes the end, and whoever reports it takes it once, which clears it; reply_end_text
 * works only from the record it is given.
 */
#include "client/reply_bounds.h"

namespace {

thread_local ReplyEnd last_end;

// 500000 as "500,000".
std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n);
    // Works from the right so earlier positions stay valid: 1234567 gets a comma at 4, then at 1;
    // 500000 stops at 0, with no leading comma.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string seconds_text(uint64_t s) {
    return grouped(s) + (s == 1 ? " second." : " seconds.");
}

} // namespace

void note_reply_end(ReplyEnd end) {
    last_end = end;
}

ReplyEnd take_reply_end() {
    ReplyEnd end = last_end;
    last_end = {};
    return end;
}

uint64_t whole_seconds(int64_t ms) {
    // Rounds to the nearest second: 1499 gives 1, 1500 gives 2, 2499 gives 2.
    return ms < 1500 ? 1 : static_cast<uint64_t>((ms + 500) / 1000);
}

std::string reply_end_text(const ReplyEnd& end) {
    switch (end.breach) {
    case ReplyBreach::None:
        return {};
    case ReplyBreach::NoAnswer:
        return "The server did not answer within " + seconds_text(end.value);
    case ReplyBreach::Deadline:
        return "The server did not finish its reply within " + seconds_text(end.value);
    case ReplyBreach::Bytes:
        return "The server sent more than " + grouped(end.limit >> 20) + " MB in one reply.";
    case ReplyBreach::Messages:
        return "The server sent more than " + grouped(end.limit) + " messages in one reply.";
    case ReplyBreach::LongMessage:
        return "The server announced a message of " + grouped(end.value) + " bytes; at most " +
               grouped(end.limit) + " are taken.";
    case ReplyBreach::Jobs:
        return "The server sent more than " + grouped(end.limit) + " jobs.";
    case ReplyBreach::Lines:
        return "The server sent more than " + grouped(end.limit) + " lines.";
    }
    return {};
}
