// VELSDiskIsRunning and VELSDiskIsSataDisk: drive state tests.
#include <velshw/disk.h>
#include <velshw/disk_dev.h>
#include <velshw/disk_status.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>

#include <cstdio>
#include <cstring>

#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSDiskIsRunning(const char *szDevName) {
    VLIBSZLIST *raw = nullptr;
    if (VELSDiskPhysicalListGet(szDevName, &raw) != 0) {
        VELSHW_LOG_ERR("Failed to get physical disk list from %s\n",
                       szDevName != nullptr ? szDevName : "(null)");
        return 0;
    }
    vlibc::SzListPtr list(raw);
    for (int i = 0; i < list->count; i++) {
        const char *disk = VLIBCSzListGet(list.get(), i);
        if (disk == nullptr)
            continue;
        char path[4096];
        snprintf(path, sizeof(path), VELSHW_FMT_SYS_BLOCK_STATE, disk);
        FILE *stream = fopen(path, "re");
        if (stream == nullptr)
            return 0;
        char line[1024];
        char *got = fgets(line, sizeof(line), stream);
        fclose(stream);
        if (got == nullptr)
            return 0;
        if (strncmp(line, "running", 7) == 0)
            return 1;
    }
    return 0;
}

extern "C" int VELSDiskIsSataDisk(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    int protocol = VELSDiskScsiProtocolGet(szDevPath);
    if (protocol == 1)
        return 1;
    if (protocol != 0)
        return 0;
    return VLIBCConfSupportSas() ? 0 : 1;
}
