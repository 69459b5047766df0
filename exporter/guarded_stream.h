// One HTTP request's view of a connection: reads end at a deadline for the whole request and
// after the head's byte and line bounds and the body's bytes (as if the peer had ended the
// stream, so the parser answers 414, 400 or 413); writes end at a deadline for the whole reply.
#pragma once

#include <chrono>
#include <httplib.h>

struct StreamBounds {
    std::chrono::steady_clock::time_point read_deadline;
    std::chrono::steady_clock::duration write_time;
    size_t head_bytes;
    size_t header_lines;
    size_t body_bytes;
};

class GuardedStream : public httplib::Stream {
  public:
    GuardedStream(int fd, const StreamBounds& bounds);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

    // Whether a bound cut the request short, or bytes past it were read: the connection must
    // not carry another request.
    bool spoiled() const;

  private:
    size_t allowed() const; // bytes the request may still read
    void account(const char* data, size_t n);

    int fd_;
    StreamBounds bounds_;
    std::chrono::steady_clock::time_point write_deadline_{};
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
    size_t head_read_ = 0, lines_ = 0, body_read_ = 0;
    unsigned tail_ = 0; // the last bytes of the head, to find its blank line
    bool head_done_ = false, cut_ = false;
};
