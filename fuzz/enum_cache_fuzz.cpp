// The enumeration cache reader on a file made from the fuzz input: every record taken is
// terminated and names its own device; a damaged file gives nothing.
#include <velshw/disk_info.h>

#include "disk/velshw_disk_enum_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::InputFile(data, size);
    // -1 has every bit set and accepts any container bit, while 0 accepts none, so a single record
    // returned for it fails the container test below.
    for (int mask : {-1, DISK_CONTAINER_INTERNAL, 0}) {
        // Opened again for each mask, so every read starts at the beginning of the file.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            abort();
        DISK_LIST *list = nullptr;
        int n = velshw::DiskEnumCacheRead(fd, mask, &list);
        close(fd);
        // A record needs its full size in the file: with two records and one spare byte, n may be
        // 2 at most. -1 and -2 are the failure values.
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
            // For the name "sda" the path must be exactly "/dev/sda".
            if (std::string("/dev/") + d->szName != d->szPath || d->szName[0] == '\0')
                abort();
            if ((d->location.container & mask) == 0)
                abort();
            // Encoding the record and decoding it again must succeed and keep the path.
            unsigned char again[DISK_ENUM_RECORD_SIZE];
            velshw::DiskEnumRecordEncode(*d, again);
            DISK_INFO back;
            if (!velshw::DiskEnumRecordDecode(again, &back) || strcmp(back.szPath, d->szPath) != 0)
                abort();
        }
        if (n >= 0 && seen != n)
            abort();
        // Also reached after a failed read, with list still null.
        VELSDiskListFree(list);
    }
    return 0;
}
