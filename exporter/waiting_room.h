// Connections with nothing to read yet (new, or kept alive between requests) wait here, in one
// epoll set (on Windows one WSAPoll) on its own thread, without holding a worker; each goes to
// `ready` when it has bytes or its peer closed, and is closed at its deadline or when the room is
// full and it is the nearest to its deadline.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class WaitingRoom {
  public:
    using Clock = std::chrono::steady_clock;
    using Ready = std::function<void(int fd, size_t served)>;

    WaitingRoom(Ready ready, size_t capacity);
    ~WaitingRoom(); // stops, closing every connection still waiting
    WaitingRoom(const WaitingRoom&) = delete;

    // Takes `fd` (closed when it cannot wait); `served` is its count of requests so far.
    void park(int fd, size_t served, Clock::time_point deadline);
    void stop();

  private:
    struct Guest {
        size_t served;
        Clock::time_point deadline;
    };
    void run();
    bool forget_locked(int fd); // false when it was not waiting
    void drop_locked(int fd);   // forgets and closes
    int next_wait_ms();

    Ready ready_;
    size_t capacity_;
    int epoll_fd_ = -1; // Linux only
    int wake_fd_ = -1;  // an eventfd, or on Windows a wake socket (platform/win32/wake_socket.h)
    bool stopping_ = false;
    std::mutex mutex_;
    std::map<int, Guest> guests_;
    std::multimap<Clock::time_point, int> by_deadline_;
    std::thread thread_;
};
