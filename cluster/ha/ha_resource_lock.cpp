// HAResourceLock, HAResourceUnlock: the library's named inter-process locks under "/tmp/ha/".
#include <velsha/ha.h>
#include <vlibc/trusted_file.h>

// Provides exclusive locks between processes, each one an flock on a file chosen by lock type.
// HAResourceLock hands the open stream to the caller as proof of ownership, and HAResourceUnlock
// takes it back, unlocks and closes it. The lock files stay in place after unlocking: removing one
// could let two processes lock different files under the same path.
#define HA_SOURCE "ha_resource_lock.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Indexed by lock type, so the order is fixed: HA_LOCK_CRM_OPERATION, 10, must find
// ".ha.crm_operation.lock" at position 10.
constexpr const char *kLockFiles[HA_LOCK_TYPE_COUNT] = {
    HA_PATH_LOCK_DIR ".ha.space.lock",         HA_PATH_LOCK_DIR ".ha.hdinfoset.lock",
    HA_PATH_LOCK_DIR ".ha.mdinfoset.lock",     HA_PATH_LOCK_DIR ".ha.ifinfoset.lock",
    HA_PATH_LOCK_DIR ".ha.nodeinfoset.lock",   HA_PATH_LOCK_DIR ".ha.upgrade.lock",
    HA_PATH_LOCK_DIR ".ha.velslog.send.lock",  HA_PATH_LOCK_DIR ".ha.space.check.task.lock",
    HA_PATH_LOCK_DIR ".ha.load_overview.lock", HA_PATH_LOCK_DIR ".ha.load_space.lock",
    HA_PATH_LOCK_DIR ".ha.crm_operation.lock", HA_PATH_LOCK_DIR ".ha.disk_info.lock",
    HA_PATH_LOCK_DIR ".ha.hb_operation.lock",  HA_PATH_LOCK_DIR ".ha.user_action_impact_conf.lock",
    HA_PATH_LOCK_DIR ".ha.hotspare_conf.lock", HA_PATH_LOCK_DIR ".ha.switchover.check.lock",
};

// The lock file opened for reading and writing, created when missing but never truncated, and
// only when it is root's trusted file: "/tmp/ha/" lies in a world-writable place. Null with
// errno set otherwise.
FILE *OpenLockFile(const char *path) {
    // release passes ownership of the stream to the caller, who has to close it.
    return vlibc::TrustedFileStream(path, O_RDWR | O_CREAT, 0644).release();
}

} // namespace

extern "C" int HAResourceLock(FILE **handle, int type, int retries) {
    if (handle == nullptr) {
        HA_LOG_ERROR("Error parameter");
        return -1;
    }
    if (type < 0 || type >= HA_LOCK_TYPE_COUNT) {
        HA_LOG_ERROR("Error file lock type : %d", type);
        // A stream already in the handle is closed here, so callers must set the handle to null or
        // an open stream before the call.
        if (*handle != nullptr)
            fclose(*handle);
        *handle = nullptr;
        return -1;
    }
    // A failure is only logged, since opening the lock file below decides the result.
    if (mkdir(HA_PATH_LOCK_DIR, 0755) != 0 && errno != EEXIST)
        HA_LOG_ERROR("mkdir failed %s", strerror(errno));
    const char *path = kLockFiles[type];
    FILE *fp = OpenLockFile(path);
    if (fp == nullptr) {
        HA_LOG_ERROR("failed to fopen %s, errno=%m", path);
        *handle = nullptr;
        return -1;
    }
    for (int n = 0;; ++n) {
        if (flock(fileno(fp), LOCK_EX | LOCK_NB) == 0) {
            *handle = fp;
            return 0;
        }
        // Tested after a failed try and before the sleep: retries 0 means a single try, 2 means
        // three tries with two pauses. A negative value never equals n.
        if (n == retries) {
            fclose(fp);
            *handle = nullptr;
            return -1;
        }
        sleep(1);
    }
}

extern "C" int HAResourceUnlock(FILE **handle) {
    if (handle == nullptr || *handle == nullptr)
        return -1;
    // The explicit unlock frees the lock even if a forked child still holds a copy of the
    // descriptor, which closing alone would not do.
    if (flock(fileno(*handle), LOCK_UN) != 0)
        HA_LOG_ERROR("failed to unlock, errno=%m");
    fclose(*handle);
    *handle = nullptr;
    return 0;
}
