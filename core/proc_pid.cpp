// Whether a pid is alive, and pid files: reading them and signalling the process they name.
#include <vlibc/error.h>
#include <vlibc/proc_query.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vlibc/owners.hpp>

#include "proc_internal.h"

extern "C" int VLIBCProcIsPidAlive(int pid) {
    // kill(0, 0) and kill(-1, 0) ask about groups of processes and succeed.
    if (pid <= 0)
        return 0;
    int saved = errno;
    int alive = kill(pid, 0) == 0 || errno == EPERM;
    errno = saved;
    return alive ? 1 : 0;
}

extern "C" int VLIBCProcPidFileRead(const char *path) {
    if (path == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::UniqueFile f(fopen(path, "re"));
    if (!f)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    // A decimal number after optional blanks. Only 1..INT_MAX name a process: anything larger
    // would turn into 0 or a negative pid, which kill takes as a whole group of processes.
    int c;
    do {
        c = fgetc(f.get());
    } while (c != EOF && isspace(c));
    if (c == '+')
        c = fgetc(f.get());
    long long value = 0;
    bool digits = false;
    while (c != EOF && isdigit(c)) {
        digits = true;
        if (value <= INT_MAX)
            value = value * 10 + (c - '0');
        c = fgetc(f.get());
    }
    if (!digits || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

extern "C" int VLIBCProcSignalByPidFile(const char *path, int signal) {
    if (path == nullptr || signal < 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    int pid = VLIBCProcPidFileRead(path);
    if (pid <= 0)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    if (kill(pid, signal) != 0) {
        // errno stays kill's (the alive check reads it).
        const int saved = errno;
        VLIBC_ERR_SET(vlibc::proc::kErrSyscallFailed);
        errno = saved;
        return -1;
    }
    return 0;
}

extern "C" int VLIBCProcIsAliveByPidFile(const char *path) {
    if (VLIBCProcSignalByPidFile(path, 0) == 0)
        return 1;
    // As for VLIBCProcIsPidAlive, a process that we may not signal (another user's) is alive:
    // else a caller without root would take a running daemon for dead and start a second one.
    return VLIBCErrGet() == vlibc::proc::kErrSyscallFailed && errno == EPERM ? 1 : 0;
}
