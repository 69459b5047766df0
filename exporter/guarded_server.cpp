#include "exporter/guarded_server.h"

#include "exporter/guarded_stream.h"
#include "exporter/http_limits.h"
#include "platform/socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// The workers and the waiting room, stopped together: the room first, so that nothing is handed
// to the workers after they stop.
class GuardedQueue : public httplib::TaskQueue {
  public:
    explicit GuardedQueue(WaitingRoom::Ready serve)
        : workers_(http_limits::kWorkers),
          room_(
              [this, serve](int fd, size_t served) {
                  workers_.enqueue([serve, fd, served] { serve(fd, served); });
              },
              http_limits::kWaitingConnections) {}
    void enqueue(std::function<void()> fn) override { workers_.enqueue(std::move(fn)); }
    void shutdown() override {
        room_.stop();
        workers_.shutdown();
    }
    WaitingRoom& room() { return room_; }

  private:
    httplib::ThreadPool workers_;
    WaitingRoom room_;
};

bool readable_now(int fd) {
    PlatformPollFd p = platform_poll_entry(fd, POLLIN);
    return platform_poll(&p, 1, 0) == 1;
}

void close_socket(int fd) {
#ifdef _WIN32
    shutdown(fd, SD_BOTH);
#else
    shutdown(fd, SHUT_RDWR);
#endif
    platform_close_socket(fd);
}

// The listener's port is ours alone while we listen. The library's own options would share it:
// SO_REUSEPORT here lets any program of the same user bind the port beside us and take part of
// its connections, and on Windows SO_REUSEADDR lets any program bind it (SO_EXCLUSIVEADDRUSE,
// set after it, is then refused).
void listener_options(socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&yes), sizeof yes);
#else
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

} // namespace

GuardedServer::GuardedServer() {
    set_socket_options(listener_options);
    set_read_timeout(http_limits::kReadSeconds, 0);
    set_write_timeout(http_limits::kWriteSeconds, 0);
    set_keep_alive_timeout(http_limits::kKeepAliveSeconds);
    set_keep_alive_max_count(http_limits::kKeepAliveRequests);
    set_payload_max_length(http_limits::kBodyBytes);
    new_task_queue = [this] {
        auto* queue = new GuardedQueue([this](int fd, size_t served) { serve(fd, served); });
        room_ = &queue->room();
        return queue;
    };
}

bool GuardedServer::listen_with_backlog() {
    if (::listen(svr_sock_, http_limits::kListenBacklog) != 0)
        return false;
    return listen_after_bind();
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    serve(static_cast<int>(sock), 0);
    return true;
}

void GuardedServer::wait_or_close(int fd, size_t served, bool first) {
    WaitingRoom* room = room_;
    if (!room || !is_running()) {
        close_socket(fd);
        return;
    }
    auto wait = std::chrono::seconds(first ? read_timeout_sec_ : keep_alive_timeout_sec_);
    room->park(fd, served, Clock::now() + wait);
}

void GuardedServer::serve(int fd, size_t served) {
    if (!readable_now(fd)) {
        wait_or_close(fd, served, served == 0);
        return;
    }
    StreamBounds bounds{Clock::now() + std::chrono::seconds(read_timeout_sec_) +
                            std::chrono::microseconds(read_timeout_usec_),
                        std::chrono::seconds(write_timeout_sec_) +
                            std::chrono::microseconds(write_timeout_usec_),
                        http_limits::kHeadBytes, http_limits::kHeaderLines, payload_max_length_};
    GuardedStream stream(fd, bounds);
    bool last = served + 1 >= keep_alive_max_count_;
    bool closed = false;
    bool ok = process_request(stream, last, closed, nullptr);
    if (!ok || closed || last || stream.spoiled())
        close_socket(fd);
    else
        wait_or_close(fd, served + 1, false);
}
