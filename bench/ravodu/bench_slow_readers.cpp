// RAVODU.EXE's peak memory while 900 peers ask for a list of 10,000 jobs and read it a byte now
// and then; each reader then takes the rest, which must be the whole list.
#include "ravodu_process.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kJobs = 10000;
constexpr int kReaders = 900;
constexpr auto kSlowPhase = std::chrono::seconds(10);
// Every record message is 4 + 78 bytes; the end message 4 + 2.
constexpr size_t kListBytes = size_t{kJobs} * 82 + 6;

// The mark is the highest resident size so far, in KiB, so a later reading includes every earlier
// peak.
long peak_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(in, l);)
        if (l.rfind("VmHWM:", 0) == 0)
            return std::stol(l.substr(6));
    return -1;
}

// A small receive buffer, so the kernel does not take the reply off the server's hands.
int slow_reader(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    // Set before connect, because the receive window is negotiated when the connection is set up.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A frame with the length 2 in four bytes, then the code 105 in two, low byte first.
    const unsigned char request[] = {2, 0, 0, 0, 105, 0};
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        send(fd, request, sizeof request, 0) != sizeof request) {
        close(fd);
        // main keeps the -1 in the list so that readers and got share their indexes. A reader lost
        // here also keeps whole below kReaders, and the run fails.
        return -1;
    }
    return fd;
}

// Blocks until the server closes the connection or an error occurs. The static buffer is fine
// because only the main thread calls this.
size_t read_rest(int fd) {
    static unsigned char buf[1 << 16];
    size_t total = 0;
    for (long r; (r = recv(fd, buf, sizeof buf, 0)) > 0;)
        total += static_cast<size_t>(r);
    return total;
}

} // namespace

int main() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // This process holds one socket for each of the 900 readers, so the soft limit is raised to
    // the hard one. It has to happen before the server starts for the server to get it too.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files); // the server inherits it
    std::ostringstream data;
    for (int i = 0; i < kJobs; ++i)
        data << "RUN: user" << i % 100 << " | host-" << i % 37 << " | " << 1000 + i
             << " | tessaly_cad | Mon Jan  5 09:07\n";
    RavoduProcess server;
    if (!server.start(data.str(), {"--timeout", "120"})) {
        std::fprintf(stderr, "RAVODU.EXE did not start\n");
        return 1;
    }
    std::printf("RAVODU.EXE with %d jobs, before the readers: %ld KiB\n", kJobs,
                peak_kib(server.process.pid));
    std::vector<int> readers;
    std::vector<size_t> got(kReaders, 0);
    for (int i = 0; i < kReaders; ++i)
        readers.push_back(slow_reader(server.port));
    auto end = std::chrono::steady_clock::now() + kSlowPhase;
    unsigned char byte;
    // With a pause of 200 ms there are at most 50 rounds in 10 s, so a reader takes no more than
    // 50 of its 820,006 bytes here and nearly the whole list stays pending. MSG_DONTWAIT keeps a
    // reader without data from stalling the others.
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < kReaders; ++i)
            if (readers[i] >= 0 && recv(readers[i], &byte, 1, MSG_DONTWAIT) == 1)
                ++got[i];
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Read before any reader is drained, to separate the slow phase from the rest.
    const long slow_peak = peak_kib(server.process.pid);
    int whole = 0;
    for (int i = 0; i < kReaders; ++i) {
        if (readers[i] < 0)
            continue;
        // The sum is compared as a whole and adds 1 on an exact match, so both a short list and
        // extra bytes count as a failure. The readers are drained one after another, while the
        // later ones still hold their connections.
        whole += got[i] + read_rest(readers[i]) == kListBytes;
        close(readers[i]);
    }
    const long peak = peak_kib(server.process.pid);
    std::printf("%d slow readers of %d jobs: peak memory of RAVODU.EXE %.1f MB while they read "
                "slowly, %.1f MB in all (goal under 64 MB); %d of %d readers got the whole list\n",
                kReaders, kJobs, slow_peak / 1024.0, peak / 1024.0, whole, kReaders);
    return whole == kReaders && peak < 64 * 1024 ? 0 : 1;
}
