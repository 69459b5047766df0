#include "client/net_error.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr int kSlots = 4;

// Slots are claimed once by compare-and-swap, so no lock is needed and no slot is torn.
struct Slot {
    std::atomic<size_t> owner{0}; // hash of the thread id + 1; 0 = free
    std::atomic<NetError> code{kNetOk};
};
Slot slots[kSlots];

size_t thread_key() {
    size_t h = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return h == 0 ? 1 : h;
}

Slot& slot_of_thread() {
    size_t key = thread_key();
    for (Slot& s : slots) {
        size_t owner = s.owner.load(std::memory_order_acquire);
        if (owner == key)
            return s;
        if (owner == 0) {
            size_t expected = 0;
            if (s.owner.compare_exchange_strong(expected, key) || expected == key)
                return s;
        }
    }
    return slots[0];
}

} // namespace

void net_set_error(NetError code) {
    slot_of_thread().code.store(code, std::memory_order_relaxed);
}

NetError net_take_error() {
    return slot_of_thread().code.exchange(kNetOk, std::memory_order_relaxed);
}
