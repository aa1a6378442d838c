// The full disk enumeration inside the appliance VM (bench/disk_enum_vm_bench.sh boots it with
// 24 disks): the live enumeration of every container, the same through the cache file while a
// stand-in of the hardware daemon runs, and `lsblk -J -O` on the same disks for scale. Outside
// the VM it refuses to run: it writes the appliance's settings file.
#include <velshw/disk_info.h>
#include <vlibc/proc_query.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int CountDisks() {
    int n = 0;
    DIR *dir = opendir("/sys/block");
    if (dir == nullptr)
        return 0;
    while (dirent *e = readdir(dir))
        n += std::string(e->d_name).rfind("sd", 0) == 0;
    closedir(dir);
    return n;
}

// Every "sd" disk is an internal bay.
void WriteSettings(int disks) {
    unsigned long long mask = disks >= 64 ? ~0ULL : (1ULL << disks) - 1;
    mkdir("/etc.defaults", 0755);
    FILE *fp = fopen("/etc.defaults/velsinfo.conf", "we");
    if (fp == nullptr) {
        perror("/etc.defaults/velsinfo.conf");
        abort();
    }
    fprintf(fp, "upnpmodelname=\"VX2422\"\ninternalportcfg=\"0x%llx\"\nusbportcfg=\"0x0\"\n", mask);
    fclose(fp);
}

void Enumerate(benchmark::State &state, int expected) {
    for (auto _ : state) {
        DISK_LIST *list = nullptr;
        int n = VELSDiskInfoEnumCached(nullptr, &list);
        if (n != expected) {
            state.SkipWithError("enumeration gave another count");
            VELSDiskListFree(list);
            break;
        }
        VELSDiskListFree(list);
    }
    state.counters["disks"] = expected;
}

void BM_EnumLive(benchmark::State &state) {
    Enumerate(state, CountDisks());
}

// The same disks without asking any of them for its temperature: what the drive commands cost.
void BM_EnumLiveNoTemperature(benchmark::State &state) {
    DiskHibernationFilter quiet = {DISK_HIBERNATION_NO_TEMPERATURE, nullptr, nullptr};
    int expected = CountDisks();
    for (auto _ : state) {
        DISK_LIST *list = nullptr;
        int n = VELSDiskInfoEnum(&list, 1, &quiet);
        VELSDiskListFree(list);
        if (n != expected) {
            state.SkipWithError("enumeration gave another count");
            break;
        }
    }
}

void BM_EnumCached(benchmark::State &state) {
    if (VELSDiskInfoEnumSave(nullptr) != 0) {
        state.SkipWithError("cache not written");
        return;
    }
    pid_t daemon = fork();
    if (daemon == 0) {
        execl("/bin/sleep", "scemd", "600", static_cast<char *>(nullptr));
        _exit(127);
    }
    usleep(200 * 1000);
    Enumerate(state, CountDisks());
    kill(daemon, SIGKILL);
    waitpid(daemon, nullptr, 0);
}

// The test that the hardware daemon runs, which every cached enumeration makes first.
void BM_DaemonCheck(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(VLIBCProcIsAlive("scemd"));
}

void BM_Lsblk(benchmark::State &state) {
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stdout);
            execlp("lsblk", "lsblk", "-J", "-O", static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("lsblk failed");
            break;
        }
    }
}

double Seconds(void (*work)()) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The first calls after boot, before anything has warmed the kernel's or the disks' caches.
void Cold() {
    int disks = CountDisks();
    int got = 0;
    double enumSeconds = Seconds([] {
        DISK_LIST *list = nullptr;
        (void)VELSDiskInfoEnumCached(nullptr, &list);
        VELSDiskListFree(list);
    });
    DISK_LIST *list = nullptr;
    got = VELSDiskInfoEnumCached(nullptr, &list);
    VELSDiskListFree(list);
    double lsblkSeconds = Seconds([] {
        if (system("lsblk -J -O >/dev/null") != 0)
            fprintf(stderr, "lsblk failed\n");
    });
    printf("cold: %d disks (%d enumerated): enumeration %.1f ms, lsblk -J -O %.1f ms\n", disks, got,
           enumSeconds * 1000, lsblkSeconds * 1000);
}

} // namespace

BENCHMARK(BM_EnumLive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EnumLiveNoTemperature)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EnumCached)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DaemonCheck)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Lsblk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv) {
    if (access("/.vels-vm", F_OK) != 0) {
        fprintf(stderr, "disk_enum_bench: runs only inside the appliance VM "
                        "(bash bench/disk_enum_vm_bench.sh)\n");
        return 77;
    }
    WriteSettings(CountDisks());
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--cold") == 0) {
            Cold();
            memmove(&argv[i], &argv[i + 1], sizeof(char *) * static_cast<size_t>(argc - i));
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
