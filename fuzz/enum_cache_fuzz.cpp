// The enumeration cache reader on a file made from the fuzz input: every record taken is
// terminated and names its own device; a damaged file gives nothing.
#include <velshw/disk_info.h>

#include "velshw_disk_enum_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const std::string &Path() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/enum-cache-fuzz-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0)
            abort();
        close(fd);
        static std::string keep = tmpl;
        atexit([] { unlink(keep.c_str()); });
        return keep;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = Path();
    FILE *fp = fopen(path.c_str(), "we");
    if (fp == nullptr || fwrite(data, 1, size, fp) != size || fclose(fp) != 0)
        abort();
    for (int mask : {-1, DISK_CONTAINER_INTERNAL, 0}) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            abort();
        DISK_LIST *list = nullptr;
        int n = velshw::DiskEnumCacheRead(fd, mask, &list);
        close(fd);
        if (n < -2 || n > static_cast<int>(size / DISK_ENUM_RECORD_SIZE))
            abort();
        if (n < 0 && list != nullptr)
            abort();
        int seen = 0;
        for (DISK_LIST *p = list; p != nullptr; p = p->pNext, ++seen) {
            const DISK_INFO *d = p->pDiskInfo;
            if (strnlen(d->szName, sizeof(d->szName)) >= sizeof(d->szName) ||
                strnlen(d->szPath, sizeof(d->szPath)) >= sizeof(d->szPath) ||
                strnlen(d->szModel, sizeof(d->szModel)) >= sizeof(d->szModel))
                abort();
            if (std::string("/dev/") + d->szName != d->szPath || d->szName[0] == '\0')
                abort();
            if ((d->location.container & mask) == 0)
                abort();
            unsigned char again[DISK_ENUM_RECORD_SIZE];
            velshw::DiskEnumRecordEncode(*d, again);
            DISK_INFO back;
            if (!velshw::DiskEnumRecordDecode(again, &back) || strcmp(back.szPath, d->szPath) != 0)
                abort();
        }
        if (n >= 0 && seen != n)
            abort();
        VELSDiskListFree(list);
    }
    return 0;
}
