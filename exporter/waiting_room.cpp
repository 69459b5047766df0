/*
 * Holds idle connections until they become readable, with one thread to move them on. Each parked
 * descriptor is in guests_ and by_deadline_, which change together under mutex_, and is registered
 * with epoll; the thread takes a woken one out of all three before handing it to ready_. The
 * eventfd cuts the wait short when a connection is parked or the room stops.
 */
#include "exporter/waiting_room.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

WaitingRoom::WaitingRoom(Ready ready, size_t capacity)
    : ready_(std::move(ready)), capacity_(capacity), epoll_fd_(epoll_create1(EPOLL_CLOEXEC)),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wake_fd_;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &e);
    thread_ = std::thread([this] { run(); });
}

WaitingRoom::~WaitingRoom() {
    stop();
    close(wake_fd_);
    close(epoll_fd_);
}

void WaitingRoom::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    // The mutex is released before the join, because run must take it to see stopping_. This must
    // not be called from ready_, which runs on the joined thread.
    uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
    thread_.join();
    std::lock_guard lock(mutex_);
    while (!guests_.empty())
        drop_locked(guests_.begin()->first);
}

bool WaitingRoom::forget_locked(int fd) {
    auto it = guests_.find(fd);
    if (it == guests_.end())
        return false;
    // Deadlines may coincide, so the entry is found by its descriptor among the equal ones.
    auto range = by_deadline_.equal_range(it->second.deadline);
    for (auto d = range.first; d != range.second; ++d)
        if (d->second == fd) {
            by_deadline_.erase(d);
            break;
        }
    guests_.erase(it);
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    return true;
}

void WaitingRoom::drop_locked(int fd) {
    if (forget_locked(fd))
        close(fd);
}

void WaitingRoom::park(int fd, size_t served, Clock::time_point deadline) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        close(fd);
        return;
    }
    // The newcomer's own deadline is not weighed: at capacity 2 with guests due in 5 and 9 s, the
    // one due in 5 s is closed even for a newcomer due in 3.
    if (guests_.size() >= capacity_)
        drop_locked(by_deadline_.begin()->second);
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    e.data.fd = fd;
    // An event may fire before the guest is recorded, but run looks guests up under the mutex held
    // here, so it finds the entry.
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &e) != 0) {
        close(fd);
        return;
    }
    guests_[fd] = {served, deadline};
    by_deadline_.emplace(deadline, fd);
    uint64_t one = 1; // the deadline may be the nearest now
    (void)!write(wake_fd_, &one, sizeof one);
}

int WaitingRoom::next_wait_ms() {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    while (!by_deadline_.empty() && by_deadline_.begin()->first <= now)
        drop_locked(by_deadline_.begin()->second);
    if (by_deadline_.empty())
        return 1000;
    // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(by_deadline_.begin()->first - now);
    return static_cast<int>(std::min<long long>(left.count(), 1000));
}

void WaitingRoom::run() {
    std::vector<epoll_event> events(256);
    for (;;) {
        int n =
            epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), next_wait_ms());
        std::vector<std::pair<int, size_t>> woken;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                if (fd == wake_fd_) {
                    uint64_t count;
                    (void)!read(wake_fd_, &count, sizeof count);
                    continue;
                }
                auto it = guests_.find(fd);
                // The guest may have been dropped between epoll_wait and the lock.
                if (it == guests_.end())
                    continue;
                woken.emplace_back(fd, it->second.served);
                forget_locked(fd);
            }
        }
        // Called without the mutex, so ready_ can park a connection again; the room no longer
        // closes these descriptors.
        for (auto [fd, served] : woken)
            ready_(fd, served);
    }
}
