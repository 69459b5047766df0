// Listing 10,000 running jobs: through read_job_record, and the same bytes read raw from a
// socket as the reference. Both read from one peer in this program that sends the stand-in's
// reply, taken once before any timing, so neither side pays for the stand-in building it.
#include "client/connection.h"
#include "client/requests.h"
#include "ravodu_process.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kJobs = 10000;
const unsigned char kRunListRequest[] = {2, 0, 0, 0, 105, 0};

// Everything a peer sends after the run-list request, until it closes.
std::vector<unsigned char> run_list_reply(int port) {
    std::vector<unsigned char> all;
    int fd = raw_connect(port);
    if (fd < 0)
        return all;
    send(fd, kRunListRequest, sizeof kRunListRequest, MSG_NOSIGNAL);
    unsigned char buf[1 << 16];
    for (long r; (r = recv(fd, buf, sizeof buf, 0)) > 0;)
        all.insert(all.end(), buf, buf + r);
    close(fd);
    return all;
}

// The stand-in's reply for kJobs running jobs; the stand-in runs only to make it.
std::vector<unsigned char> stand_in_reply() {
    RavoduProcess s;
    std::ostringstream data;
    for (int i = 0; i < kJobs; ++i)
        data << "RUN: user" << i % 100 << " | host-" << i % 37 << " | " << 1000 + i
             << " | tessaly_cad | Mon Jan  5 09:07\n";
    if (!s.start(data.str())) {
        std::fprintf(stderr, "RAVODU.EXE did not start\n");
        return {};
    }
    return run_list_reply(s.port);
}

// Answers every connection with the prebuilt reply once its request has come, then closes.
struct ReplayPeer {
    std::vector<unsigned char> reply;
    int listen_fd = -1;
    int port = 0;
    std::thread worker;

    explicit ReplayPeer(std::vector<unsigned char> bytes) : reply(std::move(bytes)) {
        listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        bind(listen_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        getsockname(listen_fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        listen(listen_fd, 16);
        worker = std::thread([this] { serve(); });
    }
    ~ReplayPeer() {
        shutdown(listen_fd, SHUT_RDWR); // ends the accept
        worker.join();
        close(listen_fd);
    }
    void serve() {
        for (int fd; (fd = accept(listen_fd, nullptr, nullptr)) >= 0; close(fd)) {
            unsigned char request[sizeof kRunListRequest];
            size_t got = 0;
            for (long r; got < sizeof request &&
                         (r = recv(fd, request + got, sizeof request - got, 0)) > 0;)
                got += static_cast<size_t>(r);
            if (got == sizeof request)
                send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }
};

ReplayPeer& peer() {
    static ReplayPeer p(stand_in_reply());
    return p;
}

void BM_ReadJobRecords(benchmark::State& state) {
    ServerEntry e;
    e.member_count = 1;
    e.members[0] = ServerMember{"127.0.0.1", peer().port};
    for (auto _ : state) {
        int chosen;
        Connection* c = open_server(&e, -1, 5, 5, &chosen);
        request_run_list(c);
        JobRecord r;
        int n = 0;
        while (read_job_record(c, &r) == kReadOne)
            ++n;
        if (n != kJobs)
            state.SkipWithError("wrong job count");
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_RawSocketRead(benchmark::State& state) {
    static unsigned char buf[1 << 16];
    const int port = peer().port;
    for (auto _ : state) {
        int fd = raw_connect(port);
        send(fd, kRunListRequest, sizeof kRunListRequest, MSG_NOSIGNAL);
        size_t total = 0;
        for (long r; (r = recv(fd, buf, sizeof buf, 0)) > 0;)
            total += static_cast<size_t>(r);
        close(fd);
        benchmark::DoNotOptimize(total);
        if (total != static_cast<size_t>(kJobs) * 82 + 6)
            state.SkipWithError("wrong byte count");
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

} // namespace

BENCHMARK(BM_RawSocketRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJobRecords)->Unit(benchmark::kMillisecond);

// The console report, keeping each benchmark's median time for the ratio line.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

// Both sides are measured in turns, several times, and compared by their medians: the load of
// a shared machine changes within a run. Flags given on the command line still win.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.medians["BM_ReadJobRecords"];
    const double raw = reporter.medians["BM_RawSocketRead"];
    if (ours > 0 && raw > 0)
        std::printf("job listing/raw socket reading: %.2f (goal <= 1.2): %s\n", ours / raw,
                    ours / raw <= 1.2 ? "met" : "NOT MET");
    return 0;
}
