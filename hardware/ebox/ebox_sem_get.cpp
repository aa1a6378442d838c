// VELSEBox3xxxSemGet, ebox_3xxx_wait, ebox_3xxx_signal: the host's System V semaphore, a mutex
// that every process touching the host's chips shares (the key depends on the host number
// only) and that the kernel releases when a holder dies (SEM_UNDO).
#include <velshw/ebox.h>

#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>

#include "velshw_log.h"

namespace {

constexpr key_t kSemKeyBase = 0x10953726;

int SemOp(EBOX_HANDLE *h, short delta) {
    if (h == nullptr)
        return 0;
    if (h->Semid < 0 && !VELSEBox3xxxSemGet(h, &h->Semid)) {
        VELSHW_LOG_ERR("VELSEBox3xxxSemGet fail\n");
        return 0;
    }
    struct sembuf op = {0, delta, SEM_UNDO};
    int r;
    do
        r = semop(h->Semid, &op, 1);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        VELSHW_LOG_ERR("semop fail semid %d errno %d\n", h->Semid, errno);
        return 0;
    }
    return 1;
}

} // namespace

extern "C" int VELSEBox3xxxSemGet(EBOX_HANDLE *h, int *semid) {
    if (h == nullptr || semid == nullptr)
        return 0;
    const key_t key = static_cast<key_t>(kSemKeyBase + h->uHostNo);
    // Other programs of the appliance open the same set: it keeps mode 0666.
    int id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
    if (id >= 0) {
        if (semctl(id, 0, SETVAL, 1) != 0) {
            // A set left at 0 would make every later caller wait for ever.
            semctl(id, 0, IPC_RMID);
            return 0;
        }
    } else if (errno == EEXIST) {
        id = semget(key, 1, 0666);
        if (id < 0)
            return 0;
    } else {
        return 0;
    }
    *semid = id;
    return 1;
}

extern "C" int ebox_3xxx_wait(EBOX_HANDLE *h) {
    return SemOp(h, -1);
}

extern "C" int ebox_3xxx_signal(EBOX_HANDLE *h) {
    return SemOp(h, 1);
}
