// Listing 10,000 running jobs from RAVODU.EXE: through read_job_record, and the same bytes read
// raw from a socket as the reference.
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
#include <unistd.h>
#include <vector>

namespace {

constexpr int kJobs = 10000;

// Stopped by its destructor when the program ends.
RavoduProcess& server() {
    static RavoduProcess s;
    if (s.pid <= 0) {
        std::ostringstream data;
        for (int i = 0; i < kJobs; ++i)
            data << "RUN: user" << i % 100 << " | host-" << i % 37 << " | " << 1000 + i
                 << " | tessaly_cad | Mon Jan  5 09:07\n";
        if (!s.start(data.str()))
            std::fprintf(stderr, "RAVODU.EXE did not start\n");
    }
    return s;
}

void BM_ReadJobRecords(benchmark::State& state) {
    ServerEntry e = server().entry();
    for (auto _ : state) {
        int chosen;
        Connection* c = open_server(&e, -1, 5, 5, &chosen);
        request_run_list(c);
        JobRecord r;
        int n = 0;
        while (read_job_record(c, &r) == 0)
            ++n;
        if (n != kJobs)
            state.SkipWithError("wrong job count");
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void BM_RawSocketRead(benchmark::State& state) {
    static unsigned char buf[1 << 16];
    const unsigned char request[] = {2, 0, 0, 0, 105, 0};
    // Started before the timing, as the other side's server is.
    const int port = server().port;
    for (auto _ : state) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        send(fd, request, sizeof request, MSG_NOSIGNAL);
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
        std::printf("job listing/raw socket reading: %.2f (goal <= 1.5): %s\n", ours / raw,
                    ours / raw <= 1.5 ? "met" : "NOT MET");
    return 0;
}
