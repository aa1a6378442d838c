// The root section of the disk and hardware library.
#include <cerrno>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "velshw_log.h"
#include "velshw_root_section.h"

namespace velshw {

namespace {

bool SetGid(gid_t egid, const char *phase) {
    if (setresgid(static_cast<gid_t>(-1), egid, static_cast<gid_t>(-1)) == 0) {
        VELSHW_LOG(LOG_AUTH | LOG_INFO, "WARNING: set%s(%d, %d, %d)", "resgid", -1,
                   static_cast<int>(egid), -1);
        return true;
    }
    VELSHW_LOG(LOG_AUTH | LOG_ERR, "ERROR: set%s(%d, %d, %d) [%s]", "resgid", -1,
               static_cast<int>(egid), -1, strerror(errno));
    VELSHW_LOG_ERR("ERROR: %s", phase);
    return false;
}

bool SetUid(uid_t euid, const char *phase) {
    if (setresuid(static_cast<uid_t>(-1), euid, static_cast<uid_t>(-1)) == 0) {
        VELSHW_LOG(LOG_AUTH | LOG_INFO, "WARNING: set%s(%d, %d, %d)", "resuid", -1,
                   static_cast<int>(euid), -1);
        return true;
    }
    VELSHW_LOG(LOG_AUTH | LOG_ERR, "ERROR: set%s(%d, %d, %d) [%s]", "resuid", -1,
               static_cast<int>(euid), -1, strerror(errno));
    VELSHW_LOG_ERR("ERROR: %s", phase);
    return false;
}

} // namespace

RootSection::RootSection() : euid_(geteuid()), egid_(getegid()) {
    bool ok = true;
    // The user id first: only root may change the group id.
    if (euid_ != 0)
        ok = SetUid(0, "ENTERCriticalSection") && ok;
    if (egid_ != 0)
        ok = SetGid(0, "ENTERCriticalSection") && ok;
    if (!ok)
        errno = EPERM;
}

RootSection::~RootSection() {
    int saved = errno;
    if (egid_ != 0 && getegid() != egid_)
        SetGid(egid_, "LEAVECriticalSection");
    if (euid_ != 0 && geteuid() != euid_)
        SetUid(euid_, "LEAVECriticalSection");
    errno = saved;
}

} // namespace velshw
