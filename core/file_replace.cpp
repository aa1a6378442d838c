// Replace-by-rename and the flush of a file with its directory entry: the one place where the
// libraries write a file so that a power cut leaves the old or the new one.
#include <vlibc/error.h>
#include <vlibc/file_replace.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The directory that holds path's entry.
std::string DirOf(const char *path) {
    const char *slash = strrchr(path, '/');
    if (slash == nullptr)
        return ".";
    if (slash == path)
        return "/";
    return std::string(path, static_cast<size_t>(slash - path));
}

// fsync of what path names (never blocking on a FIFO). 0 or an error code, errno kept.
int Sync(const char *path, int extraFlags) {
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
    if (!fd)
        return ERR_OPEN_FAILED;
    return fsync(fd.get()) == 0 ? 0 : ERR_WRITE_FAILED;
}

// fsync of path, then of the directory that holds its entry: on vfat a renamed file's entry
// is written at its new place only with the file's inode, so the file comes first.
int SyncWithDirectory(const char *path) {
    int code = Sync(path, 0);
    return code != 0 ? code : Sync(DirOf(path).c_str(), O_DIRECTORY);
}

bool WriteAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The owner and permission bits of the file to be replaced, where they differ from what the
// creation gave (a file system that cannot hold them gives the same to both).
int Match(int fd, const struct stat &want) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return ERR_WRITE_FAILED;
    if ((st.st_uid != want.st_uid || st.st_gid != want.st_gid) &&
        fchown(fd, want.st_uid, want.st_gid) != 0)
        return ERR_WRITE_FAILED;
    if ((st.st_mode & 07777) != (want.st_mode & 07777) && fchmod(fd, want.st_mode & 07777) != 0)
        return ERR_RENAME_FAILED;
    return 0;
}

// Records code (0: none) and gives 0 or -1, with errno as the failing call left it.
int Result(int code) {
    if (code == 0)
        return 0;
    int saved = errno;
    VLIBC_ERR_SET(code);
    errno = saved;
    return -1;
}

bool SameDirectory(const char *path, const char *tempPath) {
    return strcmp(path, tempPath) != 0 && DirOf(path) == DirOf(tempPath);
}

} // namespace

namespace vlibc {

FileReplacement::~FileReplacement() {
    if (created_) {
        int saved = errno;
        fd_.reset();
        unlink(name_.c_str());
        errno = saved;
    }
}

int FileReplacement::Create(const char *target, const char *tempPath, unsigned int mode,
                            int extraFlags) {
    if (target == nullptr || tempPath == nullptr || !SameDirectory(target, tempPath)) {
        errno = EINVAL;
        return ERR_BAD_PARAMETERS;
    }
    // A leftover of an interrupted writer goes first; then only a file created here is
    // written, never one (or a link) that someone put in its place since.
    unlink(tempPath);
    fd_.reset(open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | extraFlags,
                   mode & 07777));
    if (!fd_)
        return ERR_OPEN_FAILED;
    target_ = target;
    name_ = tempPath;
    created_ = true;
    return 0;
}

int FileReplacement::CreateUnique(const char *target) {
    if (target == nullptr) {
        errno = EINVAL;
        return ERR_BAD_PARAMETERS;
    }
    std::string name = std::string(target) + ".XXXXXX";
    fd_.reset(mkostemp(name.data(), O_CLOEXEC));
    if (!fd_)
        return ERR_OPEN_FAILED;
    target_ = target;
    name_ = std::move(name);
    created_ = true;
    return 0;
}

int FileReplacement::Adopt(const char *target, const char *tempPath) {
    if (target == nullptr || tempPath == nullptr || !SameDirectory(target, tempPath)) {
        errno = EINVAL;
        return ERR_BAD_PARAMETERS;
    }
    // The name is this owner's even when it cannot be opened: it is removed all the same.
    target_ = target;
    name_ = tempPath;
    created_ = true;
    fd_.reset(open(tempPath, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    return fd_ ? 0 : ERR_OPEN_FAILED;
}

int FileReplacement::Write(const void *data, size_t size) {
    return WriteAll(fd_.get(), static_cast<const char *>(data), size) ? 0 : ERR_WRITE_FAILED;
}

int FileReplacement::Sync() {
    return fsync(fd_.get()) == 0 ? 0 : ERR_WRITE_FAILED;
}

int FileReplacement::Close() {
    return fd_.Close() == 0 ? 0 : ERR_WRITE_FAILED;
}

int FileReplacement::Rename() {
    fd_.reset();
    if (!created_) {
        errno = EBADF;
        return ERR_RENAME_FAILED;
    }
    if (rename(name_.c_str(), target_.c_str()) != 0)
        return ERR_RENAME_FAILED;
    created_ = false;
    return SyncWithDirectory(target_.c_str());
}

int FileReplacement::Commit() {
    int code = Sync();
    if (code == 0)
        code = Close();
    return code != 0 ? code : Rename();
}

} // namespace vlibc

extern "C" int VLIBCFileReplace(const char *path, const char *tempPath, const void *data,
                                size_t size, unsigned int mode) {
    if (path == nullptr || tempPath == nullptr || (data == nullptr && size != 0) ||
        !SameDirectory(path, tempPath)) {
        errno = EINVAL;
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    vlibc::FileReplacement temp;
    int code = temp.Create(path, tempPath, mode);
    if (code == 0)
        code = temp.Write(data, size);
    if (code == 0)
        code = temp.Commit();
    return Result(code);
}

extern "C" int VLIBCFileReplaceCopy(const char *source, const char *path, const char *tempPath) {
    if (source == nullptr || path == nullptr || tempPath == nullptr ||
        !SameDirectory(path, tempPath)) {
        errno = EINVAL;
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    vlibc::UniqueFd in(open(source, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat from {};
    if (!in || fstat(in.get(), &from) != 0)
        return Result(ERR_READ_FAILED);
    if (!S_ISREG(from.st_mode)) {
        errno = S_ISDIR(from.st_mode) ? EISDIR : EINVAL;
        return Result(ERR_READ_FAILED);
    }
    struct stat want = from;
    struct stat old {};
    if (stat(path, &old) == 0 && S_ISREG(old.st_mode))
        want = old;
    vlibc::FileReplacement temp;
    int code = temp.Create(path, tempPath, want.st_mode);
    if (code == 0)
        code = Match(temp.fd(), want);
    std::vector<char> buf(code == 0 ? 256 * 1024 : 0);
    while (code == 0) {
        ssize_t n = read(in.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            code = ERR_READ_FAILED;
        else if (n == 0)
            break;
        else
            code = temp.Write(buf.data(), static_cast<size_t>(n));
    }
    if (code == 0)
        code = temp.Commit();
    return Result(code);
}

extern "C" int VLIBCFileFlush(const char *path) {
    if (path == nullptr) {
        errno = EINVAL;
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    return Result(SyncWithDirectory(path));
}
