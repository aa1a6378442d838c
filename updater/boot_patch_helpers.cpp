// Work files and checksum-line collection of the boot-partition patch.
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "boot_patch_internal.h"
#include "updt_paths.h"

namespace updt::boot {

// Provides a fresh work file, collects matching checksum lines in it and builds paths. The
// descriptor from CreateWorkFile belongs to the caller, who can pass it to AppendGrep once for
// each key; AppendGrep writes at the current position and leaves it open.
int CreateWorkFile(const char *path) {
    if (unlink(path) != 0 && errno != ENOENT)
        return -1;
    // O_EXCL with O_NOFOLLOW: a link or file planted after the unlink makes this fail.
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

int AppendGrep(const char *key, const char *list, int fd) {
    FILE *out =
        VLIBCProcPopenl(UPDT_TOOL_GREP, "r", "-i", key, list, static_cast<const char *>(nullptr));
    if (out == nullptr)
        return -1;
    bool written = true;
    char buffer[4096];
    size_t n;
    // Reading goes on after a failed write, so that grep can run to its end and report its own
    // exit status.
    while ((n = fread(buffer, 1, sizeof(buffer), out)) > 0) {
        size_t done = 0;
        while (written && done < n) {
            // write may take less than it was given: if 1000 of 4096 bytes are taken, the next
            // round offers the remaining 3096.
            ssize_t w = write(fd, buffer + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                written = false;
            else
                done += static_cast<size_t>(w);
        }
    }
    int status = VLIBCProcPclose(out);
    // grep's status comes before a write failure. No matching line makes grep exit with 1, so that
    // isn't success here.
    if (status != 0)
        return status;
    return written ? 0 : -1;
}

std::string Join(const char *dir, const char *name) {
    std::string path(dir);
    path += '/';
    path += name;
    return path;
}

} // namespace updt::boot
