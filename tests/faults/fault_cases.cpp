/*
 * Runs a client reader against a fake peer whose reply is spoiled at one byte, and records what
 * the reader kept and how long it took. run_case frames the messages of a kind, turns the fault
 * into sending steps and times the read alone, not the connecting. layout frames the messages
 * without a peer, so that tests can pick positions and work out the expected results and waits.
 */
#include "fault_cases.h"

#include "fake_peer.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough that only the client's own waits can end a stall.
constexpr auto kStallLimit = 30s;

Bytes slice(const Bytes& b, size_t from, size_t to) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

std::vector<PeerStep> fault_steps(const Bytes& s, const Fault& f) {
    switch (f.type) {
    case FaultType::Cut:
        return {{slice(s, 0, f.pos)}};
    case FaultType::Reset: {
        PeerStep step{slice(s, 0, f.pos)};
        step.reset = true;
        return {step};
    }
    case FaultType::Stall: {
        PeerStep stop{slice(s, 0, f.pos), kStallLimit};
        stop.until_closed = true;
        return {stop, {slice(s, f.pos, s.size())}};
    }
    case FaultType::Corrupt: {
        Bytes c = s;
        c[f.pos] = corrupted(c[f.pos], f.variant);
        return {{c}};
    }
    }
    return {};
}

} // namespace

unsigned char corrupted(unsigned char b, int variant) {
    switch (variant) {
    case 0:
        return static_cast<unsigned char>(b ^ 0xff);
    case 1:
        return static_cast<unsigned char>(b + 1);
    default:
        return static_cast<unsigned char>(b - 1);
    }
}

const char* fault_name(FaultType t) {
    switch (t) {
    case FaultType::Cut:
        return "cut";
    case FaultType::Reset:
        return "reset";
    case FaultType::Stall:
        return "stall";
    case FaultType::Corrupt:
        return "corrupt";
    }
    return "?";
}

Outcome run_case(const ReplyKind& kind, const Fault& fault) {
    FakePeer peer([&](const Bytes& request) {
        return fault_steps(frame_all(kind.messages(request)).bytes, fault);
    });
    ServerEntry e = peer.entry();
    Connection* c = open_server(&e, -1, 5.0, 5.0, nullptr);
    if (!c)
        return {{"no connection"}, 0};
    auto start = Clock::now();
    Outcome out;
    out.results = kind.read(c);
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peer.join();
    return out;
}

// The request here is made up, so positions taken from this layout fit run_case only while a
// kind's message lengths do not depend on the request.
Stream layout(const ReplyKind& kind) {
    return frame_all(kind.messages(Bytes(32, 0)));
}

double wait_bound(const Stream& stream, size_t pos) {
    // Offsets 1 to 3 lie inside the 4-byte length prefix: for a message starting at 40, position
    // 42 gives the prefix wait, while 40 and 44 give the message wait.
    size_t into = pos - stream.starts[whole_messages_before(stream, pos)];
    return into >= 1 && into <= 3 ? kPrefixWaitBound : kMessageWaitBound;
}

bool is_prefix(const Results& prefix, const Results& of) {
    return prefix.size() <= of.size() && std::equal(prefix.begin(), prefix.end(), of.begin());
}

std::string show(const Results& r) {
    std::string s = "{";
    for (const std::string& x : r)
        s += "\"" + x + "\" ";
    return s + "}";
}
