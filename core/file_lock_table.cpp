// The per-thread table of named lock files, its fork handler and the lock-file check.
#include <vlibc/error.h>
#include <vlibc/lock.h>
#include <vlibc/owners.hpp>

#include "vlibc_log.h"
#include "vlibc_paths.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

// The process helpers walk this table too.
static_assert(offsetof(VLIBC_FILE_LOCK, stream) == 0);
static_assert(offsetof(VLIBC_FILE_LOCK, path) == sizeof(void *));
static_assert(offsetof(VLIBC_FILE_LOCK, type) == 2 * sizeof(void *));
static_assert(offsetof(VLIBC_FILE_LOCK, count) == 2 * sizeof(void *) + 4);
static_assert(offsetof(VLIBC_FILE_LOCK, mode) == 2 * sizeof(void *) + 8);

namespace {

#define VLIBC_LOCK_ENTRY(bit, name)                                                                \
    { nullptr, VLIBC_PATH_LOCK_DIR name, static_cast<int32_t>(bit), 0, 0 }

// Constant-initialised per thread, so a thread's first use needs no set-up.
thread_local VLIBC_FILE_LOCK g_lockTable[VLIBC_LOCK_COUNT + 1] = {
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_VELSINFO, "lock_velsinfo"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_PW, "lock_pw"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_GR, "lock_gr"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_RC, "lock_rc"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_HOST, "lock_host"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_SMB, "lock_smb"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_EXPORTS, "lock_exports"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_NW, "lock_nw"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_APPLE, "lock_apple"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_SNMP, "lock_snmp"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_WIN, "lock_win"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_TAPEBKP, "lock_tapebkp"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_CONNECT, "lock_connect"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_USBIDMAP, "lock_usbidmap"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_DUSERUID, "lock_duseruid"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_DUSERGID, "lock_dusergid"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_FSTAB, "lock_fstab"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_HOTSWAP, "lock_hotswap"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_SPACE, "lock_space"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_TTYS1, "lock_ttys1"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_SRVMGR, "lock_srvmgr"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_VELSMOUNT, "lock_velsmount"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_LUNBKPTASK, "lock_lunbkptask"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_LUNBKP_ENV, "lock_lunbkp_env"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_PKG, "lock_pkg"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_FTP_CURRLOG, "lock_ftp_currlog"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_SSHD_REFERNCE, "lock_sshd_refernce"),
    VLIBC_LOCK_ENTRY(VLIBC_LOCK_SFTP_CURRLOG, "lock_sftp_currlog"),
    {nullptr, nullptr, 0, 0, 0},
};

#undef VLIBC_LOCK_ENTRY

// In a forked child the parent's streams are copies: close them so the child holds no lock of
// its own. The flock locks stay with the parent, whose descriptors remain open.
void ForgetParentLocks() {
    for (VLIBC_FILE_LOCK *e = g_lockTable; e->type != 0; ++e) {
        if (e->stream != nullptr)
            fclose(e->stream);
        e->stream = nullptr;
        e->count = 0;
        e->mode = 0;
    }
}

__attribute__((constructor)) void RegisterLockForkHandler() {
    int rc = pthread_atfork(nullptr, nullptr, ForgetParentLocks);
    if (rc != 0) {
        errno = rc;
        VLIBC_LOG_ERR("Failed to register fork handler (%m)");
    }
}

} // namespace

extern "C" VLIBC_FILE_LOCK *VLIBCFileLockTableGet(void) {
    return g_lockTable;
}

extern "C" int VLIBCFileLockCheckDir(void) {
    for (const VLIBC_FILE_LOCK *e = g_lockTable; e->type != 0; ++e) {
        struct stat st;
        if (stat(e->path, &st) == 0 && S_ISREG(st.st_mode))
            continue;
        // Never create through a symbolic link, nor wait on a FIFO left in the lock's place.
        vlibc::UniqueFd fd(open(
            e->path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0444));
        if (!fd)
            return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
        if (fchmod(fd.get(), 0444) != 0)
            VLIBC_LOG_ERR("fchmod failed, %m");
    }
    return 0;
}
