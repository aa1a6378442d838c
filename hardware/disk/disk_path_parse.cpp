// VELSDiskPathParse: where a disk or partition sits.
#include <velshw/disk.h>
#include <velshw/disk_port.h>
#include <velshw/ebox.h>
#include <vlibc/error.h>

#include <cstdio>
#include <cstring>

#include "velshw_log.h"

namespace {

int EunitLocationGet(const char *szBase, DISK_PATH_INFO *info) {
    const char *letters = strncmp(szBase, "sd", 2) == 0 ? szBase + 2 : szBase;
    if (*letters < 'a' || *letters > 'z')
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    info->unitNum = *letters - 'a' + 1;
    if (letters[1] == '\0') {
        info->index = info->unitNum;
    } else {
        char path[64];
        char name[64];
        snprintf(path, sizeof(path), "/dev/%s", szBase);
        info->index = ebox_disk_ebox_name_get(path, name, sizeof(name)) + 1;
    }
    info->slot = -1;
    return 0;
}

} // namespace

extern "C" int VELSDiskPathParse(const char *szDisk, DISK_PATH_INFO *pPathInfo) {
    if (szDisk == nullptr || pPathInfo == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    int portType = VELSDiskPortTypeGet(szDisk);
    if (portType == DISK_PORT_TYPE_NONE) {
        VELSHW_LOG_ERR("bad paramters: unknown device, disk path: %s", szDisk);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    DISK_PATH_INFO info{};
    const char *name = VELSDiskDevNameStrip(szDisk);
    char base[32];
    int partition = VELSDiskPartitionNumGet(name, base, sizeof(base));
    if (partition < 0)
        return -1;
    info.partition = partition;
    // A port type without a container keeps the internal one and goes on as a plain disk.
    info.container = DISK_CONTAINER_INTERNAL;
    if (VELSDiskPortToContainer(portType, &info.container) != 0)
        VELSHW_LOG_ERR("Unknown diskType");
    const bool eunit = portType == DISK_PORT_TYPE_EUNIT;
    if (eunit) {
        if (EunitLocationGet(base, &info) != 0)
            return -1;
    } else if (strstr(szDisk, "nvc") != nullptr) {
        if (VELSDiskIndexAndSlotGet(szDisk, &info.index, &info.slot) != 0) {
            VELSHW_LOG_ERR("get disk index and slot fail");
            return -1;
        }
    } else if (strstr(szDisk, "sysd") != nullptr) {
        if (sscanf(base, "sysd%d", &info.index) != 1) {
            VELSHW_LOG_ERR("failed to parse %s index from %s", "sysd", szDisk);
            return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
        }
        info.slot = -1;
    } else {
        info.index = VELSDiskNameIndex(base) + 1;
        info.slot = -1;
    }
    *pPathInfo = info;
    return 0;
}
