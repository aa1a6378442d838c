// Creating a directory with all its missing parents.
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/fs.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Restores the process's umask when the call changed it.
class UmaskGuard {
  public:
    explicit UmaskGuard(bool change) : changed_(change) {
        if (changed_)
            old_ = umask(0);
    }
    ~UmaskGuard() {
        if (changed_)
            umask(old_);
    }
    UmaskGuard(const UmaskGuard &) = delete;
    UmaskGuard &operator=(const UmaskGuard &) = delete;

  private:
    bool changed_;
    mode_t old_ = 0;
};

bool IsDir(const char *path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

extern "C" int VELSFSMkdirP(const char *szPath, const char **ppFailPos, int replace, uid_t uid,
                            gid_t gid, mode_t mode) {
    if (szPath == nullptr) {
        VLIBC_LOG_ERR("Invaild Argument (%s)=[%d]\n", "((void *)0) != szPath", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (*szPath == '\0') {
        VLIBC_LOG_ERR("Invaild Argument (%s)=[%d]\n", "0 != *szPath", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    std::string copy;
    try {
        copy = szPath;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }

    const bool exactMode = mode != static_cast<mode_t>(-1);
    const mode_t dirMode = exactMode ? mode : 0777;
    UmaskGuard umaskGuard(exactMode);

    const bool noUid = uid == static_cast<uid_t>(-1);
    const bool noGid = gid == static_cast<gid_t>(-1);
    const bool setOwner = !(noUid && noGid);
    if (setOwner && noUid)
        uid = geteuid();
    if (setOwner && noGid)
        gid = getegid();

    char *base = copy.data();
    size_t pos = base[0] == '/' ? 1 : 0;
    const size_t len = copy.size();
    int rc = 0;
    for (;; ++pos) {
        if (pos < len && base[pos] != '/')
            continue;
        const bool atEnd = pos >= len;
        const bool last = atEnd || pos + 1 >= len;
        const char saved = atEnd ? '\0' : base[pos];
        base[pos] = '\0';

        struct stat st {};
        bool exists = stat(base, &st) == 0;
        if (exists && !S_ISDIR(st.st_mode) && !replace) {
            errno = last ? EEXIST : ENOTDIR;
            VLIBC_ERR_SET(last ? ERR_FILE_EXISTS : ERR_NOT_DIRECTORY);
            rc = -1;
        } else if (!exists || !S_ISDIR(st.st_mode)) {
            if (exists)
                unlink(base);
            if (mkdir(base, dirMode) == 0) {
                if (setOwner)
                    (void)!chown(base, uid, gid);
            } else if (!(errno == EEXIST && IsDir(base))) {
                int saveErrno = errno;
                VLIBC_ERR_SET(ERR_MKDIR_FAILED);
                errno = saveErrno;
                rc = -1;
            }
        }
        base[pos] = saved;
        if (rc != 0 || last) {
            if (ppFailPos != nullptr)
                *ppFailPos = szPath + pos;
            return rc;
        }
    }
}
