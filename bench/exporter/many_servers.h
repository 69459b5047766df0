// Many loopback license servers in one process: every port answers the exporter's requests
// (version, job lists, vendor list) and the web console's license summary after a fixed
// delay, from one epoll loop on its own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

struct ManyServers {
    std::vector<int> ports;
    std::vector<int> listeners;
    int epoll_fd = -1;
    int wake_fd = -1;
    std::chrono::milliseconds delay;
    std::atomic<bool> stop{false};
    std::thread worker;

    ManyServers(int count, std::chrono::milliseconds answer_delay);
    ~ManyServers();
};
