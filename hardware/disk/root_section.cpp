// RootSection: raising the effective ids to root around a block, and putting them back.
#include <cerrno>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "velshw_log.h"
#include "velshw_root_section.h"

namespace velshw {

namespace {

// One id change, logged; false when it failed.
bool Change(const char *what, bool group, unsigned id) {
    int rc =
        group ? setresgid(static_cast<gid_t>(-1), static_cast<gid_t>(id), static_cast<gid_t>(-1))
              : setresuid(static_cast<uid_t>(-1), static_cast<uid_t>(id), static_cast<uid_t>(-1));
    if (rc != 0) {
        int saved = errno;
        VELSHW_LOG(LOG_AUTH | LOG_ERR, "ERROR: set%s(%d, %d, %d) [%s]", what, -1,
                   static_cast<int>(id), -1, strerror(saved));
        return false;
    }
    VELSHW_LOG(LOG_AUTH | LOG_INFO, "WARNING: set%s(%d, %d, %d)", what, -1, static_cast<int>(id),
               -1);
    return true;
}

} // namespace

RootSection::RootSection() : euid_(geteuid()), egid_(getegid()) {
    bool ok = true;
    if (egid_ != 0)
        ok = Change("resgid", true, 0) && ok;
    if (euid_ != 0)
        ok = Change("resuid", false, 0) && ok;
    if (!ok) {
        VELSHW_LOG(LOG_AUTH | LOG_ERR, "ERROR: ENTERCriticalSection");
        errno = EPERM;
    }
}

RootSection::~RootSection() {
    int saved = errno;
    bool ok = true;
    // The user id first: with it at 0 the group can still be changed back.
    if (euid_ != geteuid())
        ok = Change("resuid", false, euid_) && ok;
    if (egid_ != getegid())
        ok = Change("resgid", true, egid_) && ok;
    if (!ok)
        VELSHW_LOG(LOG_AUTH | LOG_ERR, "ERROR: LEAVECriticalSection");
    errno = saved;
}

} // namespace velshw
