// Extracting a 200 MB file member against cp of the same archive on the same disk, in one run.
// Prints both throughputs and their ratio (extraction / cp); the goal is at least 0.8.
#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive/archive_format.h"
#include "archive/archive_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
extern char** environ;

namespace {

constexpr uint32_t member_size = 200u << 20;
constexpr int rounds = 5;

// Removes the benchmark's folder, with the 200 MB files in it, however the run ends.
struct TempFolder {
    fs::path path;
    TempFolder() {
        const char* base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vora-bench-XXXXXX";
        if (mkdtemp(tmpl.data()))
            path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

bool write_archive(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 rng(42);
    std::vector<uint64_t> block(1 << 16);
    for (uint64_t written = 0; written < member_size; written += block.size() * 8) {
        std::generate(block.begin(), block.end(), rng);
        out.write(reinterpret_cast<const char*>(block.data()), block.size() * 8);
    }
    std::string table(1, char(2));
    table += std::string("big") + '\0';
    unsigned char word[4];
    archive_put_u32(word, 0644);
    table.append(reinterpret_cast<char*>(word), 4);
    archive_put_u32(word, member_size);
    table.append(reinterpret_cast<char*>(word), 4);
    archive_put_u32(word, static_cast<uint32_t>(table.size()));
    table.append(reinterpret_cast<char*>(word), 4);
    table.append(reinterpret_cast<const char*>(archive_magic.data()), 4);
    out << table;
    return static_cast<bool>(out.flush());
}

template <class F> double seconds(F&& f) {
    sync(); // the previous round's writes must not be flushed during this one
    auto start = std::chrono::steady_clock::now();
    bool ok = f();
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
    return ok ? d.count() : -1;
}

bool run_cp(const fs::path& from, const fs::path& to) {
    std::string a = from.string(), b = to.string();
    char* argv[] = {const_cast<char*>("cp"), a.data(), b.data(), nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0)
        return false;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool extract(const fs::path& archive_path, const ArchiveMember* m) {
    FILE* archive = fopen(archive_path.c_str(), "rb");
    if (!archive)
        return false;
    int result = archive_extract_member(archive, m);
    fclose(archive);
    return result == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    TempFolder dir;
    fs::path archive = dir.path / "archive";
    if (dir.path.empty() || !write_archive(archive)) {
        fprintf(stderr, "bench_archive_extract: cannot write the 200 MB archive\n");
        return 1;
    }
    ArchiveList list(archive_read_table(archive.c_str()));
    if (!list) {
        fprintf(stderr, "bench_archive_extract: %s\n", archive_error_text(archive_last_error()));
        return 1;
    }
    fs::create_directory(dir.path / "out");
    fs::current_path(dir.path / "out");
    std::vector<double> ours, cps;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(seconds([&] { return extract(archive, list.get()); }));
        fs::remove(dir.path / "out" / "big");
        cps.push_back(seconds([&] { return run_cp(archive, dir.path / "copy"); }));
        fs::remove(dir.path / "copy");
        if (ours.back() < 0 || cps.back() < 0) {
            fprintf(stderr, "bench_archive_extract: a copy failed\n");
            return 1;
        }
    }
    fs::current_path(dir.path.parent_path());
    double mb = member_size / 1e6;
    double t_ours = median(ours), t_cp = median(cps);
    printf("extract 200 MB member: %8.1f MB/s (median of %d)\n", mb / t_ours, rounds);
    printf("cp of the same file:   %8.1f MB/s (median of %d)\n", mb / t_cp, rounds);
    printf("archive extraction/cp throughput: %.2f (goal >= 0.80): %s\n", t_cp / t_ours,
           t_cp / t_ours >= 0.8 ? "met" : "NOT MET");
    return 0;
}
