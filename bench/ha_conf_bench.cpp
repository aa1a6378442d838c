// HAConfGet of one key of an appliance-sized HA configuration (every key of the twelve
// interfaces, about 160 lines): through the cache, without it (the cluster's key, which is
// never cached), and a miss that reads the configuration and fills the cache, beside the floor:
// one plain read of the configuration file. The configuration lives at the appliance's fixed
// path, so the program runs only inside the appliance sandbox:
//
//   build/tests/sandbox/vels-sandbox -- build/bench/ha_conf_bench
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *kConf = "/usr/vels/etc/packages/Pairmont/ha.conf";
const char *kCache = "/tmp/.ha.conf";

bool InSandbox() {
    const char *v = getenv("VELS_SANDBOX");
    return v != nullptr && std::string(v) == "1" && access("/.vels-sandbox", F_OK) == 0;
}

void WriteFileOrDie(const char *path, const std::string &text) {
    FILE *fp = fopen(path, "we");
    if (fp == nullptr || fwrite(text.data(), 1, text.size(), fp) != text.size() || fclose(fp))
        abort();
}

// Every key, host0 among the first ones as the HA package writes it.
void WriteConfiguration() {
    std::string text;
    for (int t = 0; t <= HA_CONF_REAL_TYPE_MAX; ++t) {
        for (int i = 0; i < HA_CONF_INDEX_COUNT; ++i) {
            char key[HA_CONF_KEY_SIZE];
            if (!HAConfKeyName(t, i, key) || (t < HA_CONF_HA_IF && i > 0))
                continue;
            text += std::string(key) + "=\"value-of-" + key + "\"\n";
        }
    }
    if (system("mkdir -p /usr/vels/etc/packages/Pairmont") != 0)
        abort();
    WriteFileOrDie(kConf, text);
    // HA runs: each read goes through the priority bracket as on a cluster node.
    WriteFileOrDie("/tmp/.ha.running", "");
}

void BM_HAConfGetCached(benchmark::State &state) {
    char buf[64];
    unlink(kCache);
    if (HAConfGet(HA_CONF_HOST0, 0, buf, sizeof(buf)) != 0)
        abort();
    for (auto _ : state) {
        int r = HAConfGet(HA_CONF_HOST0, 0, buf, sizeof(buf));
        benchmark::DoNotOptimize(r);
    }
}

void BM_HAConfGetUncached(benchmark::State &state) {
    char buf[64];
    for (auto _ : state) {
        int r = HAConfGet(HA_CONF_COROSYNC_KEY, 0, buf, sizeof(buf));
        benchmark::DoNotOptimize(r);
    }
}

void BM_HAConfGetMissFillsCache(benchmark::State &state) {
    char buf[64];
    for (auto _ : state) {
        state.PauseTiming();
        unlink(kCache);
        state.ResumeTiming();
        int r = HAConfGet(HA_CONF_HOST0, 0, buf, sizeof(buf));
        benchmark::DoNotOptimize(r);
    }
}

// The share of the priority bracket that every read opens.
void BM_HACheckIfChangePriority(benchmark::State &state) {
    for (auto _ : state) {
        int r = HACheckIfChangePriority();
        benchmark::DoNotOptimize(r);
    }
}

void BM_PlainReadOfTheFile(benchmark::State &state) {
    static char buf[1 << 16];
    for (auto _ : state) {
        int fd = open(kConf, O_RDONLY | O_CLOEXEC);
        ssize_t n = read(fd, buf, sizeof(buf));
        close(fd);
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_HAConfGetCached);
BENCHMARK(BM_HAConfGetUncached);
BENCHMARK(BM_HAConfGetMissFillsCache);
BENCHMARK(BM_HACheckIfChangePriority);
BENCHMARK(BM_PlainReadOfTheFile);

} // namespace

int main(int argc, char **argv) {
    if (!InSandbox()) {
        fprintf(stderr, "ha_conf_bench: run it inside the appliance sandbox "
                        "(vels-sandbox -- ha_conf_bench): it writes the appliance's fixed paths\n");
        return 1;
    }
    WriteConfiguration();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
