// Free space of the file system holding a path.
#include <vlibc/fs.h>

#include <sys/vfs.h>
#include <syslog.h>

extern "C" uint64_t VLIBFSGetAvailSize(const char *szPath) {
    if (szPath == nullptr) {
        syslog(LOG_ERR, "%s(%d)bad parameter", __FILE__, __LINE__);
        return 0;
    }
    struct statfs st {};
    if (statfs(szPath, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.f_bsize) * st.f_bavail;
}
