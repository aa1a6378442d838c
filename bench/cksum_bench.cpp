// Throughput of the in-process CRC beside the sampled checksum of the same data.
#include <vlibc/cksum.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void BM_Crc32(benchmark::State &state) {
    std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131u);
    for (auto _ : state)
        benchmark::DoNotOptimize(VLIBCCksumCrc32(0, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

// A 64 MB file (in the page cache): the whole CRC against the sample.
struct BigFile {
    std::string path;
    BigFile() {
        char tmpl[] = "/tmp/cksum-bench-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0)
            abort();
        path = tmpl;
        std::vector<char> chunk(1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                abort();
        close(fd);
    }
    ~BigFile() { unlink(path.c_str()); }
};

BigFile &File() {
    static BigFile f;
    return f;
}

void BM_FileCrc64MB(benchmark::State &state) {
    for (auto _ : state) {
        uint32_t crc;
        long long size;
        benchmark::DoNotOptimize(VLIBCCksumFile(File().path.c_str(), &crc, &size));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_FileCrc64MB)->Unit(benchmark::kMillisecond);

void BM_FileSample64MB(benchmark::State &state) {
    for (auto _ : state) {
        long a, b, c;
        benchmark::DoNotOptimize(VLIBCCksumSample(File().path.c_str(), &a, &b, &c));
    }
}
BENCHMARK(BM_FileSample64MB)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
