// Named locks: take and release lock files of the thread's table by their bits.
#include <vlibc/error.h>
#include <vlibc/lock.h>

#include "lock_wait.h"

#include <cstdint>
#include <cstdio>
#include <sys/file.h>

namespace {

constexpr uint32_t kOperationMask = 0xF;

// Exactly one of shared or exclusive, optionally non-blocking. Anything else (no operation,
// LOCK_UN, both) can never succeed, so retrying it would only wait out the time-out.
bool IsLockOperation(uint32_t op) {
    return op == LOCK_SH || op == LOCK_EX || op == (LOCK_SH | LOCK_NB) || op == (LOCK_EX | LOCK_NB);
}

enum class Attempt { Got, Retry, Refused };

// One pass over the table. Every take of this pass (a count raised on a held entry or a newly
// opened file) is recorded in touched; when the pass fails it is undone exactly once, so locks
// that the caller held before the call keep their count.
Attempt TryOnce(VLIBC_FILE_LOCK *table, uint32_t wanted, uint32_t op) {
    uint32_t got = 0;
    uint32_t touched = 0;
    for (VLIBC_FILE_LOCK *e = table; e->type != 0; ++e) {
        uint32_t bit = static_cast<uint32_t>(e->type);
        if ((wanted & bit) == 0)
            continue;
        if (e->stream != nullptr) {
            ++e->count;
            touched |= bit;
            if (static_cast<uint32_t>(e->mode) == (LOCK_SH | LOCK_NB) &&
                op == (LOCK_EX | LOCK_NB)) {
                VLIBCFileUnlock(static_cast<int>(touched));
                VLIBC_ERR_SET(ERR_LOCK_FAILED);
                return Attempt::Refused;
            }
            got |= bit;
            continue;
        }
        FILE *fp = fopen(e->path, "re");
        if (fp == nullptr)
            continue;
        e->stream = fp;
        e->count = 1;
        touched |= bit;
        if (flock(fileno(fp), static_cast<int>(op)) != 0) {
            VLIBCFileUnlock(static_cast<int>(touched));
            return Attempt::Retry;
        }
        e->mode = static_cast<int32_t>(op);
        got |= bit;
    }
    if (got == wanted)
        return Attempt::Got;
    VLIBCFileUnlock(static_cast<int>(touched));
    return Attempt::Retry;
}

} // namespace

extern "C" int VLIBCFileLock(int request, int timeout) {
    uint32_t req = static_cast<uint32_t>(request);
    uint32_t wanted = req & ~kOperationMask;
    uint32_t op = req & kOperationMask;
    if (!IsLockOperation(op))
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    VLIBC_FILE_LOCK *table = VLIBCFileLockTableGet();
    if (table == nullptr || VLIBCFileLockCheckDir() != 0)
        return -1;

    vlibc::LockWait wait(timeout);
    for (;;) {
        switch (TryOnce(table, wanted, op)) {
        case Attempt::Got:
            return 0;
        case Attempt::Refused:
            return -1;
        case Attempt::Retry:
            break;
        }
        if (!wait.Next())
            return VLIBC_ERR_FAIL(ERR_LOCK_FAILED);
    }
}

extern "C" int VLIBCFileUnlock(int bits) {
    uint32_t wanted = static_cast<uint32_t>(bits);
    int rc = 0;
    for (VLIBC_FILE_LOCK *e = VLIBCFileLockTableGet(); e->type != 0; ++e) {
        if (e->stream == nullptr || (wanted & static_cast<uint32_t>(e->type)) == 0)
            continue;
        if (e->count > 1) {
            --e->count;
            continue;
        }
        if (flock(fileno(e->stream), LOCK_UN) != 0) {
            VLIBC_ERR_SET(ERR_UNLOCK_FAILED);
            rc = -1;
        }
        if (fclose(e->stream) != 0)
            rc = -1;
        e->stream = nullptr;
        e->count = 0;
        e->mode = 0;
    }
    return rc;
}
