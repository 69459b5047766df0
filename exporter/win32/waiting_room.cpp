// The Win32 side: one WSAPoll over the wake socket and every waiting connection, the set made
// anew on each turn (a parked connection wakes the turn that is waiting).
#include "exporter/waiting_room.h"

#include "platform/socket.h"
#include "platform/win32/wake_socket.h"

#include <vector>

WaitingRoom::WaitingRoom(Ready ready, size_t capacity)
    : ready_(std::move(ready)), capacity_(capacity), wake_fd_(platform_wake_socket()) {
    thread_ = std::thread([this] { run(); });
}

WaitingRoom::~WaitingRoom() {
    // The thread polls the wake socket, so it must have ended before the socket is closed.
    stop();
    platform_close_socket(wake_fd_);
}

void WaitingRoom::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    // Ends a poll that could otherwise last up to a second. The mutex is free by now, because run
    // must take it to see stopping_ and the join waits for run.
    platform_wake(wake_fd_);
    thread_.join();
    std::lock_guard lock(mutex_);
    while (!guests_.empty())
        drop_locked(guests_.begin()->first);
}

// Taking the descriptor out of both maps is enough, as the next poll set is built from guests_.
bool WaitingRoom::forget_locked(int fd) {
    auto it = guests_.find(fd);
    if (it == guests_.end())
        return false;
    auto range = by_deadline_.equal_range(it->second.deadline);
    for (auto d = range.first; d != range.second; ++d)
        if (d->second == fd) {
            by_deadline_.erase(d);
            break;
        }
    guests_.erase(it);
    return true;
}

void WaitingRoom::drop_locked(int fd) {
    if (forget_locked(fd))
        platform_close_socket(fd);
}

void WaitingRoom::park(int fd, size_t served, Clock::time_point deadline) {
    std::lock_guard lock(mutex_);
    // Without a wake socket the thread could not be told of the newcomer, so the connection is
    // closed instead of parked.
    if (stopping_ || wake_fd_ < 0) {
        platform_close_socket(fd);
        return;
    }
    if (guests_.size() >= capacity_)
        drop_locked(by_deadline_.begin()->second);
    guests_[fd] = {served, deadline};
    by_deadline_.emplace(deadline, fd);
    platform_wake(wake_fd_); // the set and perhaps the nearest deadline changed
}

int WaitingRoom::next_wait_ms() {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    while (!by_deadline_.empty() && by_deadline_.begin()->first <= now)
        drop_locked(by_deadline_.begin()->second);
    if (by_deadline_.empty())
        return 1000;
    // Rounded up, so that 2.3 ms left becomes 3 and the poll does not time out just before the
    // deadline.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(by_deadline_.begin()->first - now);
    return static_cast<int>(std::min<long long>(left.count(), 1000));
}

void WaitingRoom::run() {
    std::vector<PlatformPollFd> set;
    for (;;) {
        // Takes the mutex itself, so it must be called before the lock below; expired guests are
        // closed before the set is built.
        int wait = next_wait_ms();
        set.clear();
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            // Entry 0 is the wake socket, which is why the loop over the results starts at 1.
            set.push_back(platform_poll_entry(wake_fd_, POLLIN));
            for (const auto& [fd, guest] : guests_)
                set.push_back(platform_poll_entry(fd, POLLIN));
        }
        // Polled without the mutex, so park and stop can go on meanwhile. Guests are looked up
        // again afterwards, because park may have dropped one that is still in the set.
        int n = platform_poll(set.data(), set.size(), wait);
        std::vector<std::pair<int, size_t>> woken;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            if (n > 0 && set[0].revents)
                platform_drain_wake(wake_fd_);
            for (size_t i = 1; n > 0 && i < set.size(); ++i) {
                int fd = static_cast<int>(set[i].fd);
                auto it = guests_.find(fd);
                if (!set[i].revents || it == guests_.end())
                    continue;
                woken.emplace_back(fd, it->second.served);
                forget_locked(fd);
            }
        }
        // The mutex is released here, so ready_ can call park; the woken descriptors are no longer
        // the room's to close.
        for (auto [fd, served] : woken)
            ready_(fd, served);
    }
}
