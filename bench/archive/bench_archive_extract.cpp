// Extracting a 200 MB file member against cp of the same archive on the same disk, in one run.
// Prints the throughputs and the ratio extraction / cp (the goal: at least 0.95), and beside it
// cp --reflink=never (read and write through a buffer) and a bare copy_file_range loop, the
// kernel copy that extraction and cp both use.
#include "archive/archive_error.h"
#include "archive/archive_extract.h"
#include "archive/archive_format.h"
#include "archive/archive_table.h"
#include "platform/run_program.h"
#include "temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t member_size = 200u << 20;
constexpr int rounds = 9;

// Removes the benchmark's folder, with the 200 MB files in it, however the run ends.
struct TempFolder {
    fs::path path;
    TempFolder() {
        try {
            path = MakeTempFolder("vora-bench");
        } catch (const std::exception&) {
        }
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

bool run_cp(const fs::path& from, const fs::path& to, const char* option = nullptr) {
    ProgramRun run;
    run.argv = {"cp"};
    if (option)
        run.argv.push_back(option);
    run.argv.insert(run.argv.end(), {from.string(), to.string()});
    run.out = run.err = ProgramSink::Inherit;
    return platform_run_program(run).exit_status == 0;
}

// The whole file copied by the kernel, the least any copy on this disk can cost.
bool copy_file_range_loop(const fs::path& from, const fs::path& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ssize_t n = 1;
    while (in >= 0 && out >= 0 && n > 0)
        n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    bool ok = in >= 0 && out >= 0 && n == 0;
    if (out >= 0)
        ok = close(out) == 0 && ok;
    if (in >= 0)
        close(in);
    return ok;
}

bool extract(const fs::path& archive_path, const ArchiveMember* m) {
    FILE* archive = fopen(archive_path.c_str(), "rb");
    if (!archive)
        return false;
    ArchiveExtractResult result = archive_extract_member(archive, m);
    fclose(archive);
    return result == ARCHIVE_EXTRACT_OK;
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
    std::vector<double> ours, cps, plain_cps, kernel;
    const fs::path copy = dir.path / "copy";
    const auto extract_once = [&] {
        ours.push_back(seconds([&] { return extract(archive, list.get()); }));
        fs::remove(dir.path / "out" / "big");
    };
    const auto cp_once = [&] {
        cps.push_back(seconds([&] { return run_cp(archive, copy); }));
        fs::remove(copy);
    };
    for (int i = 0; i < rounds; ++i) {
        // Extraction and cp take turns at going first, so neither always meets the disk as the
        // other left it.
        if (i % 2 == 0) {
            extract_once();
            cp_once();
        } else {
            cp_once();
            extract_once();
        }
        plain_cps.push_back(seconds([&] { return run_cp(archive, copy, "--reflink=never"); }));
        fs::remove(copy);
        kernel.push_back(seconds([&] { return copy_file_range_loop(archive, copy); }));
        fs::remove(copy);
        if (ours.back() < 0 || cps.back() < 0 || plain_cps.back() < 0 || kernel.back() < 0) {
            fprintf(stderr, "bench_archive_extract: a copy failed\n");
            return 1;
        }
    }
    fs::current_path(dir.path.parent_path());
    double mb = member_size / 1e6;
    double t_ours = median(ours), t_cp = median(cps);
    double t_plain = median(plain_cps), t_kernel = median(kernel);
    printf("extract 200 MB member:       %8.1f MB/s (median of %d)\n", mb / t_ours, rounds);
    printf("cp of the same file:         %8.1f MB/s\n", mb / t_cp);
    printf("cp --reflink=never:          %8.1f MB/s (extraction/it %.2f)\n", mb / t_plain,
           t_plain / t_ours);
    printf("copy_file_range loop:        %8.1f MB/s (extraction/it %.2f)\n", mb / t_kernel,
           t_kernel / t_ours);
    printf("archive extraction/cp throughput: %.2f (goal >= 0.95): %s\n", t_cp / t_ours,
           t_cp / t_ours >= 0.95 ? "met" : "NOT MET");
    return 0;
}
