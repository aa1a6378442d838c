// The boot lock: one System V semaphore shared by every program that mounts the boot device,
// plus the kernel's install reference count.
//
// Each process remembers whether it holds the lock (and which process it is, so a forked child
// does not think it holds its parent's lock). Only the holder releases: an unmount or failed
// mount without the lock posts nothing and writes no "0", so the semaphore never rises above 1
// and the reference count never falls below where it started, whatever order of mounts and
// unmounts the callers make. Taking the lock while already holding it answers at once instead
// of blocking for ever on the process's own semaphore.
#include <velshw/boot_lock.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc_query.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <syslog.h>
#include <unistd.h>

#include "boot/boot_internal.h"
#include "velshw_paths.h"

namespace {

constexpr key_t kBootSemKey = 0x09335808;

// The process that holds the lock, 0 when none does.
pid_t gHolder = 0;

int SemOp(int id, short delta) {
    struct sembuf op = {0, delta, SEM_UNDO};
    int r;
    do
        r = semop(id, &op, 1);
    while (r != 0 && errno == EINTR);
    return r;
}

// Writes one byte ('1' or '0') to the install reference count: true when it was written.
bool WriteInstallFlag(char value, const char *failure) {
    vlibc::UniqueFd fd(open(VELSHW_PATH_INSTALL_FLAG, O_RDWR | O_CLOEXEC));
    if (!fd) {
        syslog(LOG_ERR, "%s(%d): failed to open %s", velshw::boot::kLogSource, __LINE__,
               VELSHW_PATH_INSTALL_FLAG);
        return false;
    }
    bool ok = VLIBCProcWrite(fd.get(), &value, 1) == 1;
    if (!ok)
        syslog(LOG_ERR, "%s(%d): %s %s", velshw::boot::kLogSource, __LINE__, failure,
               VELSHW_PATH_INSTALL_FLAG);
    return ok;
}

} // namespace

namespace velshw::boot {

bool LockHeld() {
    return gHolder != 0 && gHolder == getpid();
}

} // namespace velshw::boot

extern "C" int VELSInstallFlagSupported(void) {
    return 1;
}

extern "C" int VELSBootSemGet(int *semId) {
    if (semId == nullptr)
        return 0;
    int id = semget(kBootSemKey, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        if (semctl(id, 0, SETVAL, 1) != 0) {
            // Never leave a new set at 0: every later caller would wait for ever.
            semctl(id, 0, IPC_RMID);
            return 0;
        }
    } else if (errno == EEXIST) {
        id = semget(kBootSemKey, 1, 0666);
        if (id < 0)
            return 0;
    } else {
        return 0;
    }
    *semId = id;
    return 1;
}

extern "C" int VELSBootSemPost(void) {
    int id = -1;
    if (!VELSBootSemGet(&id)) {
        syslog(LOG_ERR, "VELSBootSemGet fail\n");
        return 0;
    }
    if (SemOp(id, 1) != 0) {
        syslog(LOG_ERR, "semop fail semid %d errno %d\n", id, errno);
        return 0;
    }
    return 1;
}

extern "C" int VELSBootLockWait(void) {
    if (velshw::boot::LockHeld())
        return 1;
    int id = -1;
    if (!VELSBootSemGet(&id)) {
        syslog(LOG_ERR, "VELSBootSemGet fail\n");
        syslog(LOG_ERR, "Wait fail");
        return 0;
    }
    if (SemOp(id, -1) != 0) {
        syslog(LOG_ERR, "semop fail semid %d errno %d\n", id, errno);
        syslog(LOG_ERR, "Wait fail");
        return 0;
    }
    if (VELSInstallFlagSupported() && !WriteInstallFlag('1', "failed to inc refcnt on")) {
        VELSBootSemPost();
        return 0;
    }
    gHolder = getpid();
    return 1;
}

extern "C" int VELSBootLockSignal(void) {
    if (!velshw::boot::LockHeld())
        return 1; // nothing of ours to release
    int answer = 1;
    if (VELSInstallFlagSupported() && !WriteInstallFlag('0', "failed to dec refcnt on"))
        answer = 0;
    gHolder = 0;
    if (!VELSBootSemPost())
        syslog(LOG_ERR, "Signal fail");
    return answer;
}
