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
#include <sys/stat.h>
#include <unistd.h>

#include "updt_file.h"
#include "updt_paths.h"
#include <vlibc/owners.hpp>

namespace {

constexpr int kLockRetries = 20; // tries after the first one
constexpr useconds_t kLockPauseUs = 337;
// An entry planted again after each removal cannot keep the writer busy for ever.
constexpr int kOpenAttempts = 4;

// The files live in /tmp, where anyone may put something first. Only a regular file with no
// other name is written; a link, a second name of another file, a FIFO or a directory would take
// the text elsewhere or keep it from the upgrade machinery.
bool PlainFile(const struct stat &st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// "r+" on the file that is there, else "w" on a fresh one (never truncated: whatever is there
// may be locked by someone else; the text is written over it).
int OpenForWrite(const char *path) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        struct stat st;
        if (lstat(path, &st) != 0) {
            if (errno != ENOENT)
                return -1;
            int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0 || errno != EEXIST)
                return fd;
            continue; // planted meanwhile: the next round looks at it
        }
        if (!PlainFile(st)) {
            if (!updt::RemoveEntry(path))
                return -1;
            continue;
        }
        // O_NONBLOCK: a FIFO swapped in since the look above must not hold the writer.
        int fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EISDIR)
                continue;
            return -1;
        }
        struct stat opened;
        if (fstat(fd, &opened) == 0 && PlainFile(opened) && opened.st_ino == st.st_ino &&
            opened.st_dev == st.st_dev)
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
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
