// The decompression of the root-file-system payload (UPDTExtractPackage with -x) beside the raw
// work it stands for: "xz -cd" of the same archive into the same directory, then the cksum pass
// over the result. The wait for the decompression child ends as soon as the child does, so the
// two differ by the sampled checksum only, never by a rounding up to whole seconds. The peak
// resident size of this process is reported beside: it must not grow with the payload.
//
// It writes the progress file, so it runs only inside the appliance sandbox:
//   build/tests/sandbox/vels-sandbox -- build/bench/extract_bench
#include <updt/extract.h>
#include <updt/info.h>
#include <updt/updater.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kUpdateDir = "/tmp/bench-upd";
constexpr const char *kVolume = "/tmp/bench-vol";

bool InSandbox() {
    const char *v = getenv("VELS_SANDBOX");
    return v != nullptr && std::string(v) == "1" && access("/.vels-sandbox", F_OK) == 0;
}

bool Run(const std::string &line) {
    return std::system(line.c_str()) == 0;
}

// An update directory whose "hda1.tgz" holds a tar of mb megabytes of noise; the checksum tool
// of the appliance's form in place of the machine's.
bool Prepare(int mb) {
    static int prepared = 0;
    if (prepared == mb)
        return true;
    std::filesystem::create_directories(std::string(kUpdateDir));
    std::filesystem::create_directories(std::string(kVolume));
    std::filesystem::create_directories("/tmp/bench-root");
    {
        std::ofstream out("/tmp/bench-root/data", std::ios::binary);
        uint32_t seed = 1;
        std::vector<char> chunk(1 << 20);
        for (int i = 0; i < mb; ++i) {
            for (char &c : chunk) {
                seed = seed * 1664525u + 1013904223u;
                c = static_cast<char>(seed >> 24);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    std::string standin =
        (std::filesystem::path(__FILE__).parent_path() / "../tests/standins/cksum").string();
    if (!Run("tar -C /tmp/bench-root -cf /tmp/bench-root.tar . && xz -T1 -0 -c /tmp/bench-root.tar "
             "> " +
             std::string(kUpdateDir) +
             "/hda1.tgz && rm -f /tmp/bench-root.tar "
             "/tmp/bench-root/data && install -m 755 " +
             standin + " /usr/bin/cksum"))
        return false;
    prepared = mb;
    return true;
}

void ReportPeak(benchmark::State &state) {
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);
    state.counters["peak_rss_kb"] = static_cast<double>(self.ru_maxrss);
}

void BM_ExtractDecompress(benchmark::State &state) {
    if (!InSandbox() || !Prepare(static_cast<int>(state.range(0)))) {
        state.SkipWithError("needs the appliance sandbox");
        return;
    }
    snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", kUpdateDir);
    snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", kVolume);
    UPDT_PATCH_INFO pkg{};
    pkg.extractsize = static_cast<uint64_t>(state.range(0)) * 1024;
    for (auto _ : state) {
        if (UPDTExtractPackage(&pkg, 1) != 0) {
            state.SkipWithError("extraction failed");
            break;
        }
        state.PauseTiming();
        UPDTRemovePayload();
        state.ResumeTiming();
    }
    ReportPeak(state);
}
BENCHMARK(BM_ExtractDecompress)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawXzAndCksum(benchmark::State &state) {
    if (!InSandbox() || !Prepare(static_cast<int>(state.range(0)))) {
        state.SkipWithError("needs the appliance sandbox");
        return;
    }
    const std::string line = std::string("xz -cd ") + kUpdateDir + "/hda1.tgz > " + kVolume +
                             "/VelsUpgrade.tar && /usr/bin/cksum -o 3 " + kVolume +
                             "/VelsUpgrade.tar > /dev/null";
    for (auto _ : state) {
        if (!Run(line)) {
            state.SkipWithError("xz failed");
            break;
        }
    }
    ReportPeak(state);
}
BENCHMARK(BM_RawXzAndCksum)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
