// The settings readers on an appliance-sized settings file (about 1,000 key="value" lines),
// beside the floor: reading the same file once with a plain buffered read.
#include <vlibc/file.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kKeys = 1000;

struct Fixture {
    std::string dir, path, sections;
    std::vector<std::string> keys;
    size_t bytes = 0;

    Fixture() {
        char tmpl[] = "/tmp/vels-settings-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/velsinfo.conf";
        std::mt19937 rng(7);
        const char *groups[] = {"support", "max", "default", "enable", "net", "disk", "ha", "pkg"};
        std::string text = "# appliance settings\n";
        for (int i = 0; i < kKeys; ++i) {
            std::string key = std::string(groups[rng() % 8]) + "_" + "feature" + std::to_string(i);
            std::string value;
            switch (rng() % 4) {
            case 0:
                value = rng() % 2 ? "yes" : "no";
                break;
            case 1:
                value = std::to_string(rng() % 100000);
                break;
            case 2:
                value = "/usr/vels/etc/" + key + ".conf";
                break;
            default:
                value = std::string(8 + rng() % 40, char('a' + rng() % 26));
                break;
            }
            text += key + "=\"" + value + "\"\n";
            keys.push_back(key);
        }
        FILE *fp = fopen(path.c_str(), "we");
        fwrite(text.data(), 1, text.size(), fp);
        fclose(fp);
        bytes = text.size();
        // The same lines in ten sections of a hundred.
        std::string sectioned;
        for (int i = 0; i < kKeys; ++i) {
            if (i % 100 == 0)
                sectioned += "[section" + std::to_string(i / 100) + "]\n";
            sectioned += keys[size_t(i)] + "=\"v" + std::to_string(i) + "\"\n";
        }
        sections = dir + "/sections.conf";
        fp = fopen(sections.c_str(), "we");
        fwrite(sectioned.data(), 1, sectioned.size(), fp);
        fclose(fp);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture &F() {
    static Fixture f;
    return f;
}

// The floor: open, read the whole file through stdio, close.
void BM_PlainBufferedRead(benchmark::State &state) {
    Fixture &f = F();
    std::vector<char> buf(1 << 16);
    const std::string &path = state.range(0) == 0 ? f.path : f.sections;
    for (auto _ : state) {
        FILE *fp = fopen(path.c_str(), "re");
        size_t total = 0, n;
        while ((n = fread(buf.data(), 1, buf.size(), fp)) > 0)
            total += n;
        fclose(fp);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_PlainBufferedRead)->Arg(0)->Arg(1);

// The floor read line by line, as the readers do.
void BM_PlainGetline(benchmark::State &state) {
    Fixture &f = F();
    char *line = nullptr;
    size_t cap = 0;
    for (auto _ : state) {
        FILE *fp = fopen(f.path.c_str(), "re");
        size_t lines = 0;
        while (getline(&line, &cap, fp) > 0)
            ++lines;
        fclose(fp);
        benchmark::DoNotOptimize(lines);
    }
    free(line);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_PlainGetline);

// One key per call, as most callers ask; keys spread over the whole file, so on average half
// of it is read. Bytes are counted as the whole file per lookup.
void BM_FileGetKeyValue(benchmark::State &state) {
    Fixture &f = F();
    char value[256];
    size_t i = 0;
    for (auto _ : state) {
        const std::string &key = f.keys[(i++ * 7919) % f.keys.size()];
        benchmark::DoNotOptimize(VLIBCFileGetKeyValue(f.path.c_str(), key.c_str(), value, 256, 0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_FileGetKeyValue);

// The last key with FILE_GET_LAST: always the whole file.
void BM_FileGetKeyValueLast(benchmark::State &state) {
    Fixture &f = F();
    char value[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VLIBCFileGetKeyValue(f.path.c_str(), f.keys.back().c_str(), value, 256, FILE_GET_LAST));
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_FileGetKeyValueLast);

// The whole file into a hash.
void BM_FileGetPair(benchmark::State &state) {
    Fixture &f = F();
    for (auto _ : state) {
        VLIBSZHASH *h = VLIBCHashAlloc(0);
        benchmark::DoNotOptimize(VLIBCFileGetPair(f.path.c_str(), &h));
        VLIBCSzHashFree(h);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_FileGetPair);

// Ten chosen keys in one pass.
void BM_FileGetKeysTen(benchmark::State &state) {
    Fixture &f = F();
    VLIBSZLIST *wanted = VLIBCSzListAlloc(0);
    for (int i = 0; i < 10; ++i)
        VLIBCSzListPush(&wanted, f.keys[size_t(i) * 97 + 50].c_str());
    for (auto _ : state) {
        VLIBSZHASH *h = VLIBCHashAlloc(0);
        benchmark::DoNotOptimize(VLIBCFileGetKeys(f.path.c_str(), wanted, &h, "="));
        VLIBCSzHashFree(h);
    }
    VLIBCSzListFree(wanted);
    state.SetItemsProcessed(int64_t(state.iterations()) * 10);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}
BENCHMARK(BM_FileGetKeysTen);

// One key of the sixth of ten sections.
void BM_FileGetSectionValue(benchmark::State &state) {
    Fixture &f = F();
    char value[256];
    const std::string &key = f.keys[550];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VLIBCFileGetSectionValue(f.sections.c_str(), "section5", key.c_str(), value, 256));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FileGetSectionValue);

// Lookups in the hash once the file has been read.
void BM_HashGetValue(benchmark::State &state) {
    Fixture &f = F();
    VLIBSZHASH *h = VLIBCHashAlloc(0);
    VLIBCFileGetPair(f.path.c_str(), &h);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VLIBCSzHashGetValue(h, f.keys[(i++ * 7919) % f.keys.size()].c_str()));
    VLIBCSzHashFree(h);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_HashGetValue);

} // namespace

int main(int argc, char **argv) {
    return vels::bench::RunWithRatios(
        argc, argv,
        {{"BM_FileGetKeyValue", "BM_PlainBufferedRead/0", 2.0, false},
         {"BM_FileGetKeyValueLast", "BM_PlainBufferedRead/0", 2.0, false},
         {"BM_FileGetSectionValue", "BM_PlainBufferedRead/1", 2.0, false}});
}
