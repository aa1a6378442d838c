// Switching the process to another user's identity: supplementary groups, gids, then uids.
#include <vlibc/cred.h>
#include <vlibc/cred.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vlibc/owners.hpp>

#include "proc_internal.h"
#include "vlibc_log.h"

#define CRED_LOG(fmt, ...) VLIBC_LOG(LOG_AUTH | LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)

namespace {

enum class SwitchMode { ByFileGroup, Full };

struct ErrText {
    char buf[8192];
    const char *text;
    explicit ErrText(int err) : buf{}, text(Pick(strerror_r(err, buf, sizeof buf))) {}

  private:
    // strerror_r returns the text (GNU) or an int (POSIX).
    const char *Pick(const char *r) { return r; }
    const char *Pick(int) { return buf; }
};

using PwBuffer = vlibc::FreePtr<char>;

// The buffer for one getpw*_r call and its size in *size; empty (logged) without memory.
PwBuffer AllocPwBuffer(long *size) {
    *size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (*size == -1)
        *size = 16384;
    PwBuffer buf(static_cast<char *>(malloc(*size)));
    if (!buf) {
        int err = errno;
        CRED_LOG("ERROR: malloc(%ld) [%s]", *size, ErrText(err).text);
    }
    return buf;
}

bool CanBecomeRoot() {
    return CredentialsCanReset(0, 0);
}

bool SwitchByExecutable(const char *path, bool follow_links, SwitchMode mode) {
    if (path == nullptr) {
        CRED_LOG("ERROR: path shall NOT be NULL");
        return false;
    }
    struct stat st {};
    if ((follow_links ? stat(path, &st) : lstat(path, &st)) != 0) {
        int err = errno;
        CRED_LOG("ERROR: stat(%s) [%s]", path, ErrText(err).text);
        return false;
    }
    long size = 0;
    PwBuffer buf = AllocPwBuffer(&size);
    if (!buf)
        return false;
    struct passwd pw {};
    struct passwd *found = nullptr;
    int rc = getpwuid_r(st.st_uid, &pw, buf.get(), size, &found);
    if (found == nullptr) {
        CRED_LOG("ERROR: getpwuid(%d) [%s]", static_cast<int>(st.st_uid),
                 rc == 0 ? "UID not found" : ErrText(rc).text);
        return false;
    }
    bool effective_only = mode == SwitchMode::ByFileGroup && st.st_gid == 1;
    return CredentialsSwitch(&pw, effective_only);
}

} // namespace

namespace vlibc::proc {

bool SwitchToProgramOwner(const char *path) {
    return SwitchByExecutable(path, true, SwitchMode::Full);
}

} // namespace vlibc::proc

extern "C" bool CredentialsCanReset(uid_t uid, gid_t gid) {
    if (getegid() != gid && setresgid(static_cast<gid_t>(-1), gid, static_cast<gid_t>(-1)) != 0)
        return false;
    if (geteuid() != uid && setresuid(static_cast<uid_t>(-1), uid, static_cast<uid_t>(-1)) != 0)
        return false;
    return true;
}

extern "C" bool CredentialsSwitch(const struct passwd *user, bool effective_only) {
    if (user == nullptr)
        return false;
    if (initgroups(user->pw_name, user->pw_gid) != 0) {
        int err = errno;
        CRED_LOG("ERROR: initgroups(%s, %d) [%s]", user->pw_name, static_cast<int>(user->pw_gid),
                 ErrText(err).text);
        return false;
    }
    if (effective_only)
        return CredentialsCanReset(user->pw_uid, user->pw_gid);
    if (setresgid(user->pw_gid, user->pw_gid, user->pw_gid) != 0)
        return false;
    return setresuid(user->pw_uid, user->pw_uid, user->pw_uid) == 0;
}

extern "C" bool CredentialsSwitchByName(const char *name, bool effective_only) {
    if (name == nullptr)
        return false;
    long size = 0;
    PwBuffer buf = AllocPwBuffer(&size);
    if (!buf)
        return false;
    struct passwd pw {};
    struct passwd *found = nullptr;
    int rc = getpwnam_r(name, &pw, buf.get(), size, &found);
    if (found == nullptr) {
        CRED_LOG("ERROR: getpwnam(%s) [%s]", name, rc == 0 ? "Name not found" : ErrText(rc).text);
        return false;
    }
    return CredentialsSwitch(&pw, effective_only);
}

extern "C" bool CredentialsSwitchByExecutable(const char *path, bool follow_links) {
    return SwitchByExecutable(path, follow_links, SwitchMode::ByFileGroup);
}

extern "C" bool ResetCredentials(const struct passwd *user, bool effective_only) {
    if (!CanBecomeRoot()) {
        CRED_LOG("ERROR: You shall not pass by ResetCredentials!");
        return false;
    }
    return CredentialsSwitch(user, effective_only);
}

extern "C" bool ResetCredentialsByName(const char *name, bool effective_only) {
    if (!CanBecomeRoot()) {
        CRED_LOG("ERROR: You shall not pass by ResetCredentialsByName!");
        return false;
    }
    return CredentialsSwitchByName(name, effective_only);
}

extern "C" bool ResetCredentialsByExecutable(const char *path, bool follow_links) {
    if (!CanBecomeRoot()) {
        CRED_LOG("ERROR: You shall not pass by ResetCredentialsByExecutable!");
        return false;
    }
    return CredentialsSwitchByExecutable(path, follow_links);
}

bool ResetCredentialsByName(const std::string &name, bool effective_only) {
    return ResetCredentialsByName(name.c_str(), effective_only);
}

bool ResetCredentialsByExecutable(const std::string &path, bool follow_links) {
    return ResetCredentialsByExecutable(path.c_str(), follow_links);
}

bool CredentialsSwitchByName(const std::string &name, bool effective_only) {
    return CredentialsSwitchByName(name.c_str(), effective_only);
}

bool CredentialsSwitchByExecutable(const std::string &path, bool follow_links) {
    return CredentialsSwitchByExecutable(path.c_str(), follow_links);
}
