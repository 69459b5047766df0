// One fault at one byte of a reply, played by a fake peer on 127.0.0.1, and what the client made
// of it.
#pragma once

#include "reply_streams.h"

#include <cstddef>
#include <string>

enum class FaultType {
    Cut,     // the peer closes after `pos` bytes
    Reset,   // the peer resets the connection after `pos` bytes
    Stall,   // the peer stops after `pos` bytes until the client gives up, then sends the rest
    Corrupt, // byte `pos` is changed, everything is sent, then the peer closes
};

struct Fault {
    FaultType type = FaultType::Cut;
    size_t pos = 0;
    // Corrupt: 0 inverts the byte, 1 adds one, 2 takes one away. Each always changes it, even
    // in the product digest, which depends on the request.
    int variant = 0;
};

constexpr int kCorruptVariants = 3;

// The changed byte.
unsigned char corrupted(unsigned char b, int variant);

const char* fault_name(FaultType t);

struct Outcome {
    Results results;
    double seconds = 0; // from the request to the reader's end
};

Outcome run_case(const ReplyKind& kind, const Fault& fault);

// The stream of a kind as laid out for any request (only the product digest depends on it).
Stream layout(const ReplyKind& kind);

// The client's waits as the protocol fixes them, not as the code under test says.
constexpr double kPrefixWaitBound = 3.0;
constexpr double kMessageWaitBound = 10.0;
// A stalled reader must have waited at least its wait less this: one that gives up early fails.
constexpr double kWaitTolerance = 0.5;

// The longest the client may wait when the reply stops after `pos` bytes: the rest of a length
// prefix is awaited 3.0 s, the first byte of a message and every part of a payload 10.0 s.
double wait_bound(const Stream& stream, size_t pos);

bool is_prefix(const Results& prefix, const Results& of);

std::string show(const Results& r);
