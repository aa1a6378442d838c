// VELSDiskDmSlavesGet, VELSDiskPhysicalListGet and VELSDiskMultipathFirstDiskGet: the physical
// disks behind a device.
#include <velshw/disk_dev.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <unistd.h>

#include "velshw_disk_sysfs_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

void SleepSeconds(unsigned seconds) {
    sleep(seconds);
}

// A new list holding the device's own name.
int SelfListGet(const char *szDevice, VLIBSZLIST **ppslDiskList) {
    vlibc::SzListPtr list(VLIBCSzListAlloc(1024));
    if (!list) {
        VELSHW_LOG_ERR("Failed to alloc disk list");
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
    char name[4096];
    if (VELSDevNameGet(szDevice, name, sizeof(name)) != 0) {
        VELSHW_LOG_ERR("Can't get the device name %s", szDevice);
        return -1;
    }
    int rc = VLIBCSzListPush(vlibc::InOut(list), name);
    if (rc < 0) {
        VELSHW_LOG_ERR("Failed to alloc disk list");
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
    *ppslDiskList = list.release();
    return 0;
}

} // namespace

namespace velshw {

int DiskDmSlavesGet(const char *szDevice, VLIBSZLIST **ppslDiskList, SleepFn wait,
                    const char *root) {
    if (szDevice == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "(((void *)0) != szDevice)", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (ppslDiskList == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "(NULL != ppslDiskList)", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (!DiskIsDeviceMapper(szDevice, root))
        return SelfListGet(szDevice, ppslDiskList);
    char name[4096];
    if (VELSDevNameGet(szDevice, name, sizeof(name)) != 0) {
        VELSHW_LOG_ERR("Can't get the device name %s", szDevice);
        return -1;
    }
    char rel[4096 + 32];
    snprintf(rel, sizeof(rel), VELSHW_FMT_SYS_BLOCK_SLAVES, name);
    const std::string under = UnderRoot(root, rel);
    const char *dir = under.c_str();
    // The slaves of a fresh multipath device appear one by one: wait for one or two.
    for (int attempt = 0; attempt < kDmSlavesAttempts; attempt++) {
        if (attempt > 0)
            wait(1);
        if (!VLIBCFileCheckDir(dir)) {
            VELSHW_LOG_ERR("slave path is not existed: %s", dir);
            return VLIBC_ERR_FAIL(ERR_STAT_FAILED);
        }
        vlibc::SzListPtr list(VLIBCSzListAlloc(1024));
        if (!list) {
            VELSHW_LOG_ERR("Failed to alloc disk list");
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        }
        int n = VLIBCFileEnumDir(dir, nullptr, vlibc::InOut(list), FILE_ENUM_DIR);
        if (n == 1 || n == 2) {
            *ppslDiskList = list.release();
            return 0;
        }
    }
    VELSHW_LOG_ERR("Failed to opendir %s", dir);
    return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
}

} // namespace velshw

extern "C" int VELSDiskDmSlavesGet(const char *szDevice, VLIBSZLIST **ppslDiskList) {
    return velshw::DiskDmSlavesGet(szDevice, ppslDiskList, SleepSeconds, "/");
}

extern "C" int VELSDiskPhysicalListGet(const char *szDevice, VLIBSZLIST **ppslDiskList) {
    if (szDevice == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "(((void *)0) != szDevice)", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (ppslDiskList == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "(NULL != ppslDiskList)", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (VLIBCConfSupportMultipath())
        return VELSDiskDmSlavesGet(szDevice, ppslDiskList) == 0 ? 0 : -1;
    return SelfListGet(szDevice, ppslDiskList);
}

extern "C" int VELSDiskMultipathFirstDiskGet(const char *szDevice, char *szDiskName,
                                             int cbDiskName) {
    if (szDevice == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "(((void *)0) != szDevice)", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (szDiskName == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "(((void *)0) != szDiskName)", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (cbDiskName <= 0) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "(0 < cbDiskName)", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (!VLIBCConfSupportMultipath()) {
        if (VELSDevNameGet(szDevice, szDiskName, cbDiskName) != 0) {
            VELSHW_LOG_ERR("Can't get the device name %s", szDevice);
            return -1;
        }
        return 0;
    }
    VLIBSZLIST *raw = nullptr;
    if (VELSDiskDmSlavesGet(szDevice, &raw) != 0) {
        VELSHW_LOG_ERR("Failed to disk list from multipath device %s", szDevice);
        return -1;
    }
    vlibc::SzListPtr list(raw);
    const char *first = VLIBCSzListGet(list.get(), 0);
    snprintf(szDiskName, static_cast<size_t>(cbDiskName), "%s", first != nullptr ? first : "");
    return 0;
}
