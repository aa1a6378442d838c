// The volume-table parser on a table made from the fuzz input, and the volume-path parsers on
// every mount point it yields.
#include "volume_internal.h"

#include <vlibc/volume.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The table lives in an anonymous memory file, reached through /proc/self/fd.
int TableFd() {
    static const int fd = [] {
        int f = memfd_create("volumetab", MFD_CLOEXEC);
        if (f < 0)
            abort();
        return f;
    }();
    return fd;
}

void CheckPathParsers(const char *path) {
    int num = 0, kind = 0;
    int rc = VLIBVolumePathParse(path, &num, &kind);
    if (rc != 0 && rc != 1)
        abort();
    if (rc == 1 && num < 0)
        abort();
    VOLUME_ROOT_INFO root;
    memset(&root, 0x55, sizeof(root));
    if (VLIBVolumePathRootGet(path, &root) == 0) {
        if (strnlen(root.szRoot, sizeof(root.szRoot)) >= sizeof(root.szRoot))
            abort();
        if (root.kind != VOLUME_KIND_INTERNAL && root.kind != VOLUME_KIND_X &&
            root.kind != VOLUME_KIND_USB && root.kind != VOLUME_KIND_SATA &&
            root.kind != VOLUME_KIND_GLUSTER)
            abort();
        if (strncmp(root.szRoot, "/volume", 7) != 0)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const int fd = TableFd();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        abort();
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);

    VOLUME_TAB_ENTRY *list = nullptr;
    if (vlibc::volume::TableEnumFile(path, &list, nullptr) != 0)
        abort(); // a readable table never fails without a filter
    for (const VOLUME_TAB_ENTRY *e = list; e != nullptr; e = e->pNext) {
        if (strnlen(e->szDevPath, sizeof(e->szDevPath)) >= sizeof(e->szDevPath) ||
            strnlen(e->szMountPoint, sizeof(e->szMountPoint)) >= sizeof(e->szMountPoint))
            abort();
        if (e->location != VOLUME_LOC_INTERNAL && e->location != VOLUME_LOC_EUNIT &&
            e->location != VOLUME_LOC_USB && e->location != VOLUME_LOC_ESATA)
            abort();
        if (e->status < VOLUME_STATUS_NORMAL || e->status > VOLUME_STATUS_NOT_SUPPORT)
            abort();
        CheckPathParsers(e->szMountPoint);
    }
    VLIBVolumeTabListFree(list);

    // The whole input as one path, too.
    std::string whole(reinterpret_cast<const char *>(data),
                      strnlen(reinterpret_cast<const char *>(data), size));
    CheckPathParsers(whole.c_str());
    return 0;
}
