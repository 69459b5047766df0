// A license server gone wrong, on 127.0.0.1, for every connection a client opens: it answers the
// version request as a good server does (so a program chooses it), and every other request in
// its own broken way, until the client closes or the peer is destroyed.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class Misbehaviour {
    Drip,  // an endless valid reply, one byte every 100 ms
    Flood, // an endless valid reply, as fast as the client takes it
    Stall, // nothing at all after the request
    Huge,  // a length prefix of 4 GB, then zeros as fast as the client takes them
};

const char* misbehaviour_name(Misbehaviour how);

// The run list of a large site as a good server sends it: `jobs` framed job records, then the
// list's end message.
std::vector<unsigned char> large_job_list(size_t jobs);

// The largest site the bounds are made for.
constexpr size_t kLargeSiteJobs = 100000;

// What a client is judged against when it meets such a server, in seconds, as the bounds are
// chosen rather than as the code under test says: the wait for a reply's first byte, the bound
// of a whole exchange, and of the window's start-up (its probe and first server information).
constexpr double kFirstByteWait = 10.0;
constexpr double kExchangeDeadline = 30.0;
constexpr double kStartupBudget = 15.0;
// Not judged late before this much more (a program's own start on a loaded machine of two
// cores), nor early before this much less (the clock is read in whole milliseconds).
constexpr double kLateMargin = 15.0;
constexpr double kEarlyMargin = 0.5;

class MisbehavingPeer {
  public:
    explicit MisbehavingPeer(Misbehaviour how);
    ~MisbehavingPeer();
    MisbehavingPeer(const MisbehavingPeer&) = delete;
    MisbehavingPeer& operator=(const MisbehavingPeer&) = delete;

    int port() const { return port_; }
    // The server text a client is given: "port@127.0.0.1".
    std::string server_text() const;

  private:
    void accept_loop();
    void serve(int fd);

    Misbehaviour how_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};
