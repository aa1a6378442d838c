// Cost of running a tool through the run-and-wait helper, beside the same work written plainly
// (fork, exec, wait) and beside posix_spawn, the floor for starting a program on this system.
#include <vlibc/proc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <spawn.h>

#include "bench_ratio.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kTrue = "/bin/true";

void BM_VLIBCExeclStd(benchmark::State &state) {
    for (auto _ : state) {
        if (VLIBCExecl(kTrue, PROC_FORK_STD, nullptr, nullptr) != 0)
            state.SkipWithError("VLIBCExecl failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VLIBCExeclStd)->UseRealTime();

void BM_VLIBCExeclNoOptions(benchmark::State &state) {
    for (auto _ : state) {
        if (VLIBCExecl(kTrue, 0, nullptr, nullptr) != 0)
            state.SkipWithError("VLIBCExecl failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VLIBCExeclNoOptions)->UseRealTime();

void BM_ForkExecWait(benchmark::State &state) {
    char *argv[] = {const_cast<char *>(kTrue), nullptr};
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            execv(kTrue, argv);
            _exit(255);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("fork/exec failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ForkExecWait)->UseRealTime();

void BM_PosixSpawn(benchmark::State &state) {
    char *argv[] = {const_cast<char *>(kTrue), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, kTrue, nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("posix_spawn failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosixSpawn)->UseRealTime();

// posix_spawn + wait of a program in a session of its own: the floor for PROC_FORK_NEW_SESSION.
// Where the kernel groups each session for the scheduler (kernel.sched_autogroup_enabled), the
// new session alone costs much more on a busy machine than everything else the options do.
void BM_PosixSpawnNewSession(benchmark::State &state) {
    char *argv[] = {const_cast<char *>(kTrue), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, kTrue, nullptr, &attr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("posix_spawn failed");
    }
    posix_spawnattr_destroy(&attr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosixSpawnNewSession)->UseRealTime();

// The helper with PROC_FORK_STD and posix_spawn + wait in turns, so that a busy machine weighs
// on both alike: the time shown is the helper's, the counter "ratio" its time over the anchor's.
// Argument 0: the plain posix_spawn; 1: posix_spawn into a new session.
void BM_ExeclStdInTurnsWithSpawn(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    char *argv[] = {const_cast<char *>(kTrue), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (state.range(0) == 1)
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    Clock::duration ours{}, anchor{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (VLIBCExecl(kTrue, PROC_FORK_STD, nullptr, nullptr) != 0)
            state.SkipWithError("VLIBCExecl failed");
        const auto t1 = Clock::now();
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, kTrue, nullptr, &attr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("posix_spawn failed");
        const auto t2 = Clock::now();
        ours += t1 - t0;
        anchor += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    posix_spawnattr_destroy(&attr);
    if (anchor.count() > 0)
        state.counters["ratio"] = double(ours.count()) / double(anchor.count());
}
BENCHMARK(BM_ExeclStdInTurnsWithSpawn)->Arg(0)->Arg(1)->UseManualTime();

} // namespace

int main(int argc, char **argv) {
    return vels::bench::RunWithRatios(
        argc, argv,
        {{"BM_VLIBCExeclStd/real_time", "BM_PosixSpawn/real_time", 1.1, false},
         {"BM_VLIBCExeclStd/real_time", "BM_PosixSpawnNewSession/real_time", 1.1, false},
         {"BM_ExeclStdInTurnsWithSpawn/0/manual_time", nullptr, 1.1, false},
         {"BM_ExeclStdInTurnsWithSpawn/1/manual_time", nullptr, 1.1, false}});
}
