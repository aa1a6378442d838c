// HACheckIfChangePriority, HAGetPriority, HASetPriority and the priority bracket: a storage
// web-API worker reads the cluster's files at raised priority.
#include <velsha/ha.h>

#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include "velsha_internal.h"
// Raises the CPU, I/O and out-of-memory priority of certain worker processes for the lifetime of a
// PriorityBracket. The constructor asks HACheckIfChangePriority whether this process is such a
// worker, saves the current values through HAGetPriority and applies the raised ones; the
// destructor puts the saved ones back. HAIsRunning is called on the way in, so it must not open a
// bracket itself, or the two would recurse.
#define HA_SOURCE "ha_check_if_change_priority.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassBestEffort = 2 << kIoprioClassShift;
// In the parameter order of HASetPriority: nice, ioprio, oomScoreAdj, oomAdj.
constexpr int kRaised[4] = {-15, 0x2000, -900, -13};

constexpr const char *kWorkers[] = {"velsscgi_VELS.Storage.CGI.", "velsscgi_VELS.Core.Storage."};

bool ReadInt(const char *path, int *value) {
    FILE *fp = fopen(path, "re");
    if (fp == nullptr)
        return false;
    const bool ok = fscanf(fp, "%d", value) == 1;
    fclose(fp);
    return ok;
}

bool WriteInt(const char *path, int value) {
    FILE *fp = fopen(path, "we");
    if (fp == nullptr)
        return false;
    const bool written = fprintf(fp, "%d\n", value) > 0;
    // The number may leave the stream's buffer only at fclose, so a value the kernel refuses shows
    // up here. fclose stands first so that the stream is closed even when the print failed.
    return fclose(fp) == 0 && written;
}

} // namespace

extern "C" int HACheckIfChangePriority(void) {
    if (HAIsRunning() == 0)
        return 0;
    char path[64];
    snprintf(path, sizeof(path), HA_PATH_PROC_CMDLINE, int(getpid()));
    // Every read of the cluster's files asks this: one plain read, without a stream's buffer.
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        HA_LOG_ERROR("Failed to open %s", path);
        return 0;
    }
    char cmdline[1024];
    const ssize_t n = read(fd.get(), cmdline, sizeof(cmdline) - 1);
    if (n <= 0) {
        HA_LOG_ERROR("Failed to get cmdline");
        return 0;
    }
    cmdline[n] = '\0';
    // The kernel separates the arguments in cmdline with NUL bytes, so the comparison stays within
    // the first argument, and its beginning is enough to match.
    for (const char *worker : kWorkers)
        if (strncmp(cmdline, worker, strlen(worker)) == 0)
            return 1;
    return 0;
}

extern "C" int HAGetPriority(int *nice, int *ioprio, int *oomScoreAdj, int *oomAdj) {
    if (nice == nullptr || ioprio == nullptr || oomScoreAdj == nullptr || oomAdj == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    *nice = getpriority(PRIO_PROCESS, 0);
    *ioprio = int(syscall(SYS_ioprio_get, kIoprioWhoProcess, int(getpid())));
    // The second file is read only when the first fails. The field not read keeps the caller's
    // value, which is INT_MIN in the bracket and tells HASetPriority to leave that file alone.
    if (ReadInt(HA_PATH_OOM_SCORE_ADJ, oomScoreAdj) || ReadInt(HA_PATH_OOM_ADJ, oomAdj))
        return 1;
    VLIBC_ERR_SET(ERR_READ_FAILED);
    return 0;
}

extern "C" void HASetPriority(int nice, int ioprio, int oomScoreAdj, int oomAdj) {
    setpriority(PRIO_PROCESS, 0, nice);
    // A priority that was never set reads back as class 0, so it is given the best-effort class
    // with its level kept: 4 becomes 0x4004. The raised 0x2000 has class 1 and passes unchanged.
    if ((ioprio >> kIoprioClassShift) == 0)
        ioprio |= kIoprioClassBestEffort;
    syscall(SYS_ioprio_set, kIoprioWhoProcess, int(getpid()), ioprio);
    if (oomScoreAdj != INT_MIN) {
        if (WriteInt(HA_PATH_OOM_SCORE_ADJ, oomScoreAdj))
            return;
    } else {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
    }
    if (oomAdj != INT_MIN) {
        if (WriteInt(HA_PATH_OOM_ADJ, oomAdj))
            return;
    } else {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
    }
    VLIBC_ERR_SET(ERR_WRITE_FAILED);
}

namespace velsha {

PriorityBracket::PriorityBracket() : saved_{0, 0, INT_MIN, INT_MIN} {
    // Nothing is raised unless the old values were obtained, so the destructor has something to
    // restore. A nested bracket saves the raised values and puts those back, leaving the originals
    // to the outer one.
    if (HACheckIfChangePriority() == 1 &&
        HAGetPriority(&saved_[0], &saved_[1], &saved_[2], &saved_[3]) == 1) {
        HASetPriority(kRaised[0], kRaised[1], kRaised[2], kRaised[3]);
        raised_ = true;
    }
}

PriorityBracket::~PriorityBracket() {
    if (raised_)
        HASetPriority(saved_[0], saved_[1], saved_[2], saved_[3]);
}

} // namespace velsha
