// Message codes and fixed layouts of the administrative protocol, shared with the stand-in
// server so both sides agree on every offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// The receive capacities of the job-list, vendor-list and license summary readers.
constexpr size_t kJobReplyCapacity = 128;
constexpr size_t kVendorReplyCapacity = 512;
constexpr size_t kSummaryReplyCapacity = 256;

enum RequestCode : uint16_t {
    kReqRunList = 105,
    kReqWaitList = 106,
    kReqEndJob = 110,
    kReqVersion = 112,
    kReqServerInfo = 122,
    kReqSummary = 132,
    kReqProductInfo = 133,
    kReqVendorList = 135,
};

enum ReplyCode : uint16_t {
    kReplyRunJob = 205,
    kReplyWaitJob = 206,
    kReplyListEnd = 207,
    kReplyVersion = 215,
    kReplyProductInfo = 235,
    kReplyVendorLine = 236,
    kReplyProductLine = 237,
};

// One job record reply.
namespace job_wire {
constexpr size_t kUser = 2, kUserWidth = 9;
constexpr size_t kPid = 11;
constexpr size_t kHost = 15, kHostWidth = 17;
constexpr size_t kProgram = 32, kProgramWidth = 17;
constexpr size_t kStart = 49, kStartWidth = 17;
constexpr size_t kExtra1 = 66, kExtra2 = 70, kExtra3 = 74;
constexpr size_t kSize = 78;
} // namespace job_wire

// The end-a-job request.
namespace end_job_wire {
constexpr size_t kMachine = 2, kMachineWidth = 64;
constexpr size_t kUser = 66, kUserWidth = 9;
constexpr size_t kPid = 82;
constexpr size_t kHost = 86, kHostWidth = 17;
constexpr size_t kDigest = 106;
constexpr size_t kSize = 122;
} // namespace end_job_wire

// The product request and reply around their names and items.
constexpr size_t kProductRequestMax = 1024;
constexpr size_t kProductReplyMax = 1024;
constexpr size_t kDigestSize = 16;

// Calls `item` with the text of each item (up to its zero byte) until a zero length or the end
// of the bytes; an item that would run past the end ends the list unused.
void for_each_item(const unsigned char* bytes, size_t length,
                   const std::function<void(std::string_view)>& item);

// A fixed-width text field: up to its zero byte, or the whole width when it has none.
std::string_view fixed_text(const unsigned char* field, size_t width);
