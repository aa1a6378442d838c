// The root section: a block run with effective user and group 0.
#include <vlibc/cred.hpp>

#include "vlibc_log.h"

#include <cerrno>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

namespace vlibc {

namespace {

#define AUTH_LOG(prio, fmt, ...) VLIBC_LOG(LOG_AUTH | (prio), fmt __VA_OPT__(, ) __VA_ARGS__)

// One change of the effective user (uid true) or group; true when it succeeded.
bool Change(bool uid, unsigned int target) {
    const int r = uid ? setresuid(uid_t(-1), uid_t(target), uid_t(-1))
                      : setresgid(gid_t(-1), gid_t(target), gid_t(-1));
    const char *what = uid ? "resuid" : "resgid";
    if (r != 0) {
        char text[1024] = "";
        const char *msg = strerror_r(errno, text, sizeof(text));
        AUTH_LOG(LOG_ERR, "ERROR: set%s(%d, %d, %d) [%s]", what, -1, int(target), -1, msg);
        errno = EPERM;
        return false;
    }
    if (target == 0)
        AUTH_LOG(LOG_INFO, "WARNING: set%s(%d, %d, %d)", what, -1, 0, -1);
    return true;
}

} // namespace

// The user is raised first: without an effective uid of 0 the process may not take group 0.
RootSection::RootSection() : uid_(geteuid()), gid_(getegid()) {
    if ((uid_ != 0 && !Change(true, 0)) || (gid_ != 0 && !Change(false, 0))) {
        AUTH_LOG(LOG_ERR, "ERROR: ENTERCriticalSection");
        return;
    }
    errno = 0;
}

RootSection::~RootSection() {
    const bool uidChanged = geteuid() != uid_;
    const bool gidChanged = getegid() != gid_;
    if ((uidChanged && !Change(true, 0)) || (gidChanged && !Change(false, gid_)) ||
        (uidChanged && !Change(true, uid_))) {
        AUTH_LOG(LOG_ERR, "ERROR: LEAVECriticalSection");
        return;
    }
    errno = 0;
}

} // namespace vlibc
