// Throughput of the in-process CRC beside the system's cksum tool reading the same 512 MiB file
// from the page cache (the anchor), and the sampled checksum of that file.
#include <vlibc/cksum.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_ratio.h"

namespace {

// 536,870,912 bytes, a whole multiple of the 1 MiB chunk, so 512 full writes give exactly this
// size.
constexpr long long kFileBytes = 512LL << 20;

void BM_Crc32(benchmark::State &state) {
    std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
    // Filled before the timed loop. As 131 is odd, the low byte takes all 256 values before
    // repeating: 0, 131, 6, 137 and so on.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131u);
    for (auto _ : state)
        benchmark::DoNotOptimize(VLIBCCksumCrc32(0, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

// A 512 MiB file of varied bytes, read once so that it sits in the page cache.
struct BigFile {
    std::string path;
    BigFile() {
        char tmpl[] = "/tmp/cksum-bench-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0)
            abort();
        path = tmpl;
        std::vector<unsigned char> chunk(1 << 20);
        // The xorshift state must not be zero, or it would stay zero and fill the file with zeros.
        // It carries over from chunk to chunk, so they differ.
        uint32_t x = 2463534242u;
        for (long long i = 0; i < kFileBytes / (1 << 20); ++i) {
            for (auto &b : chunk) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<unsigned char>(x);
            }
            // A short write counts as failure too, since the benchmarks count on the full size.
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                abort();
        }
        close(fd);
        uint32_t crc;
        long long size;
        VLIBCCksumFile(path.c_str(), &crc, &size);
    }
    ~BigFile() { unlink(path.c_str()); }
};

// Built on the first call and shared by the file benchmarks; its destructor removes the file at
// normal exit.
BigFile &File() {
    static BigFile f;
    return f;
}

void BM_FileCrc512MiB(benchmark::State &state) {
    for (auto _ : state) {
        uint32_t crc;
        long long size;
        // The size check keeps a partial read from passing as a fast run.
        if (VLIBCCksumFile(File().path.c_str(), &crc, &size) != 0 || size != kFileBytes)
            state.SkipWithError("VLIBCCksumFile failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
// UseRealTime appends "/real_time" to the printed name; the ratio table in main must spell it the
// same, or the ratio is silently skipped.
BENCHMARK(BM_FileCrc512MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: "cksum FILE" with its output to /dev/null, started and waited for.
void BM_CksumTool512MiB(benchmark::State &state) {
    const std::string &path = File().path;
    char *argv[] = {const_cast<char *>("cksum"), const_cast<char *>(path.c_str()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The redirection happens in the child only, so this process keeps its stdout for the report.
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, "/usr/bin/cksum", &fa, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("cksum failed");
    }
    posix_spawn_file_actions_destroy(&fa);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
// Wall time is needed here: the checksum work runs in the child, outside this thread's CPU time.
BENCHMARK(BM_CksumTool512MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSample512MiB(benchmark::State &state) {
    for (auto _ : state) {
        long a, b, c;
        benchmark::DoNotOptimize(VLIBCCksumSample(File().path.c_str(), &a, &b, &c));
    }
}
BENCHMARK(BM_FileSample512MiB)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    File(); // written and cached before any timing
    // The ratio is tool time over in-process time: 190 ms against 200 ms gives 0.95 and meets 0.9,
    // while 190 against 220 gives 0.86 and does not.
    return vels::bench::RunWithRatios(
        argc, argv, {{"BM_FileCrc512MiB/real_time", "BM_CksumTool512MiB/real_time", 0.9, true}});
}
