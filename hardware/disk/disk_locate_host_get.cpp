// VELSDiskLocateHostGet(NoCheck): the name of the enclosure that holds a disk.
#include <velshw/disk.h>
#include <velshw/ebox.h>
#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstdio>

#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

int LocateHostGet(const char *szDevPath, char *szBuf, int cbBuf, int flag, bool check) {
    if (szDevPath == nullptr || szBuf == nullptr || cbBuf <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    DISK_PATH_INFO info;
    if (VELSDiskPathParse(szDevPath, &info) != 0) {
        VELSHW_LOG_ERR("Failed to parse disk path");
        return -1;
    }
    size_t size = static_cast<size_t>(cbBuf);
    if (info.container == DISK_CONTAINER_EUNIT) {
        // Units list their disks as "/dev/sdX", without partitions.
        char base[128];
        char disk[160];
        if (VELSDiskPartitionNumRemove(VELSDiskDevNameStrip(szDevPath), base, sizeof(base)) != 0)
            return -1;
        snprintf(disk, sizeof(disk), "/dev/%s", base);
        int got = check ? ebox_disk_ebox_name_get(disk, szBuf, cbBuf)
                        : ebox_disk_ebox_name_get_raw(disk, szBuf, cbBuf);
        if (got < 0) {
            snprintf(szBuf, size, "%s-%d", "Enclosure", info.unitNum);
            VELSHW_LOG_ERR("Failed to get ebox name of disk: %s", szDevPath);
        }
        return 0;
    }
    if (flag == 0)
        return 0;
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VELSINFO_CONF, "upnpmodelname", szBuf, cbBuf, 0) <= 0) {
        VELSHW_LOG_ERR("Failed to get value of %s in %s", "upnpmodelname",
                       VLIBC_PATH_VELSINFO_CONF);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int VELSDiskLocateHostGet(const char *szDevPath, char *szBuf, int cbBuf, int flag) {
    return LocateHostGet(szDevPath, szBuf, cbBuf, flag, true);
}

extern "C" int VELSDiskLocateHostGetNoCheck(const char *szDevPath, char *szBuf, int cbBuf,
                                            int flag) {
    return LocateHostGet(szDevPath, szBuf, cbBuf, flag, false);
}
