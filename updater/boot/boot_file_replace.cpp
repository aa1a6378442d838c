// Replacing the files of the boot partitions whole, and the flushes of what the road wrote.
#include "boot_file_replace.h"

#include <vlibc/file_replace.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "execute.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace updt {

namespace {

// The temporary name beside target under which its replacement is written.
std::string BootTempName(const char *target) {
    // The directory part keeps its slash, so the temporary file lands in the target's own
    // directory and the later rename stays inside one file system. A target without a slash gives
    // an empty directory part and a name relative to the working directory.
    const char *slash = strrchr(target, '/');
    const char *name = slash != nullptr ? slash + 1 : target;
    return std::string(target, static_cast<size_t>(name - target)) + UPDT_BOOT_TEMP_PREFIX + name;
}

const char *Option(CopyAs how) {
    return how == CopyAs::Archive ? "-af" : "-f";
}

// The whole replacement: 0, or -1 with errno (the reason) set.
int ReplaceWhole(const char *source, const char *target, CopyAs how, int *toolStatus) {
    // On the Plain path no tool runs, so toolStatus stays 0 and the caller logs errno instead of
    // an exit status.
    const std::string temp = BootTempName(target);
    if (how == CopyAs::Plain)
        return VLIBCFileReplaceCopy(source, target, temp.c_str());
    // The tool keeps the source's attributes; the name it writes is the fresh temporary one.
    unlink(temp.c_str());
    *toolStatus = Command(UPDT_TOOL_CP, {Option(how), source, temp}).Run();
    // Saved at once because adopting the temporary file below may change errno before the status
    // is tested.
    const int toolErrno = errno;
    vlibc::FileReplacement written; // from here on, the temporary name goes unless renamed
    // Adopted even when the tool failed, so that a partial copy is removed on the early return
    // too.
    const int code = written.Adopt(target, temp.c_str());
    if (*toolStatus != 0) {
        errno = toolErrno;
        return -1;
    }
    return code == 0 && written.Commit() == 0 ? 0 : -1;
}

} // namespace

int ReplaceBootFile(const char *source, const char *target, CopyAs how) {
    int toolStatus = 0;
    // Cleared so that an ENOSPC left by earlier work is not taken for this copy's reason.
    errno = 0;
    if (ReplaceWhole(source, target, how, &toolStatus) == 0)
        return 0;
    if (errno == ENOSPC || errno == EDQUOT)
        UPDT_LOG_ERR("no room for a second copy of [%s] beside it: copying over it", target);
    else if (toolStatus != 0)
        UPDT_LOG_ERR("cannot replace [%s] whole (cp exit %d): copying over it", target, toolStatus);
    else
        UPDT_LOG_ERR("cannot replace [%s] whole (%m): copying over it", target);
    // This writes straight into target, so a power cut here can leave it partly written; hence it
    // comes only after the whole replacement failed.
    int rc = Command(UPDT_TOOL_CP, {Option(how), source, target}).Run();
    if (rc != 0)
        return rc;
    return Flush(target) ? 0 : -1;
}

void RemoveBootLeftovers(const char *dir) {
    vlibc::UniqueFd fd(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR *d = fd ? fdopendir(fd.get()) : nullptr;
    if (d == nullptr)
        return;
    // The directory stream now owns the descriptor and closedir ends it; without the release it
    // would be closed twice.
    fd.release();
    bool removed = false;
    const size_t prefix = strlen(UPDT_BOOT_TEMP_PREFIX);
    while (dirent *e = readdir(d)) {
        if (strncmp(e->d_name, UPDT_BOOT_TEMP_PREFIX, prefix) != 0)
            continue;
        // Flags of 0 leave directories alone even when their name has the prefix. An entry that
        // cannot be removed is passed over and does not stop the scan.
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) {
            UPDT_LOG_ERR("removed [%s/%s] left by an interrupted run", dir, e->d_name);
            removed = true;
        }
    }
    closedir(d);
    if (removed)
        FlushDir(dir);
}

bool Flush(const char *path) {
    if (VLIBCFileFlush(path) == 0)
        return true;
    UPDT_LOG_ERR("Failed to flush %s: %m", path);
    return false;
}

bool FlushDir(const char *dir) {
    vlibc::UniqueFd fd(open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd && fsync(fd.get()) == 0)
        return true;
    UPDT_LOG_ERR("Failed to flush %s: %m", dir);
    return false;
}

bool FlushFileSystem(const char *path) {
    // O_DIRECTORY means path must itself be a directory; a plain file fails the open and returns
    // false.
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd && syncfs(fd.get()) == 0)
        return true;
    UPDT_LOG_ERR("Failed to flush the file system of %s: %m", path);
    return false;
}

} // namespace updt
