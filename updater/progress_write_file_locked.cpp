// Writers of the progress and message files: whole texts written over the start of the file
// under an exclusive flock, so that lock-taking readers never see half a text.
#include <updt/progress.h>
#include <vlibc/error.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

#include "updt_paths.h"
#include <vlibc/owners.hpp>

namespace {

constexpr int kLockRetries = 20; // tries after the first one
constexpr useconds_t kLockPauseUs = 337;

// The files live in /tmp: never follow a link planted there.
int OpenForWrite(const char *path) {
    int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    // No O_TRUNC: whatever is there may be locked by someone else; the text is written over it.
    return open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool TakeLock(int fd, int wait) {
    for (int attempt = 0;; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (wait == 0 || attempt >= kLockRetries)
            return false;
        usleep(kLockPauseUs);
    }
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int WriteLocked(const char *path, const char *text, int wait, bool truncate) {
    if (path == nullptr || text == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::UniqueFd fd(OpenForWrite(path));
    if (fd.get() < 0)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    if (!TakeLock(fd.get(), wait)) {
        VLIBC_ERR_SET(ERR_LOCK_FAILED);
        return -2;
    }
    int rc = 0;
    if ((truncate && ftruncate(fd.get(), 0) != 0) || !WriteAll(fd.get(), text)) {
        VLIBC_ERR_SET(ERR_WRITE_FAILED);
        rc = -3;
    }
    flock(fd.get(), LOCK_UN);
    return rc;
}

} // namespace

extern "C" int UPDTWriteFileLocked(const char *path, const char *text, int wait) {
    return WriteLocked(path, text, wait, false);
}

extern "C" int UPDTSetMessage(const char *key, const char *value) {
    // A line break would add lines of its own to a settings file; "=" in the key would read
    // back as another key.
    if (key == nullptr || value == nullptr || strpbrk(key, "\r\n=") != nullptr ||
        strpbrk(value, "\r\n") != nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char line[1024];
    snprintf(line, sizeof(line), "%s=\"%s\"", key, value);
    // The file holds this one line only: drop the tail of a longer earlier message, but only
    // once the lock is ours.
    return WriteLocked(UPDT_PATH_MESSAGE, line, 1, true);
}
