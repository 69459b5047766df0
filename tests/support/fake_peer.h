// A scripted server on 127.0.0.1 for one connection: it reads one framed request, then plays
// its steps (bytes to send, pauses) and closes (or resets).
#pragma once

#include "client/server_list.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct PeerStep {
    std::vector<unsigned char> bytes; // sent as they are
    std::chrono::milliseconds pause{0};
    bool until_closed = false; // the pause ends early once the client has closed its side
    bool reset = false;        // after this step the connection is reset, not closed
};

// Reads exactly n bytes from the socket; false when it closes or fails first.
bool peer_read_all(int fd, unsigned char* p, size_t n);

std::vector<unsigned char> framed(const std::vector<unsigned char>& payload);
std::vector<unsigned char> framed_text(const std::string& text);

struct FakePeer {
    int listen_fd = -1;
    int port = 0;
    std::vector<PeerStep> steps;
    bool read_request = true;
    std::vector<unsigned char> request; // the payload received
    std::vector<unsigned char> raw;     // the request as it came: length prefix and payload
    // When set, the steps are made from the request once it has arrived.
    std::function<std::vector<PeerStep>(const std::vector<unsigned char>&)> respond;
    std::thread worker;

    explicit FakePeer(std::vector<PeerStep> script, bool read_first = true);
    explicit FakePeer(
        std::function<std::vector<PeerStep>(const std::vector<unsigned char>&)> responder);
    ~FakePeer();
    void join();
    ServerEntry entry() const;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening.
struct RefusingPort {
    int fd = -1;
    int port = 0;
    RefusingPort();
    ~RefusingPort();
};

// A port on 127.0.0.1 that accepts connections and never answers: listening, never accepting.
struct SilentPort {
    int fd = -1;
    int port = 0;
    SilentPort();
    ~SilentPort();
};

// A port on 127.0.0.1 whose accept queue is full, so new connection attempts never complete.
struct FullBacklogPort {
    int fd = -1;
    int port = 0;
    std::vector<int> fillers;
    FullBacklogPort();
    ~FullBacklogPort();
};
