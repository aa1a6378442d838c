// VELSDiskPortEnum and the enumerations built on it: the device names of a port type.
#include <velshw/disk.h>
#include <velshw/disk_port.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

// "/sys/block/<prefix>*", or the exact name.
bool PatternPush(vlibc::SzListPtr &patterns, const char *prefix, bool exact = false) {
    char pattern[128];
    snprintf(pattern, sizeof(pattern),
             exact ? VELSHW_FMT_SYS_BLOCK_EXACT : VELSHW_FMT_SYS_BLOCK_GLOB, prefix);
    return VLIBCSzListPush(vlibc::InOut(patterns), pattern) >= 0;
}

// A new list, or null (ERR_OUT_OF_MEMORY).
vlibc::SzListPtr NewList() {
    return vlibc::SzListPtr(VLIBCSzListAlloc(1024));
}

int GlobInto(vlibc::SzListPtr &patterns, const int *pTypes, int cTypes, VLIBSZLIST **ppList) {
    if (VELSDiskPathGlobAndPortCheck(patterns.get(), pTypes, cTypes, ppList) != 0)
        return -1;
    VLIBCSzListSort(*ppList, LIST_SORTED);
    return 0;
}

} // namespace

extern "C" int VELSDiskPortEnum(int portType, VLIBSZLIST **ppList) {
    if (ppList == nullptr || *ppList == nullptr) {
        VELSHW_LOG_ERR("device name list can not be NULL");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    vlibc::SzListPtr patterns = NewList();
    if (!patterns)
        return -1;
    bool ok = true;
    switch (portType) {
    case DISK_PORT_TYPE_INTERNAL:
    case DISK_PORT_TYPE_ESATA:
    case DISK_PORT_TYPE_EUNIT:
    case DISK_PORT_TYPE_USB:
        ok = PatternPush(patterns, "sd");
        break;
    case DISK_PORT_TYPE_BOOT:
        ok = PatternPush(patterns, "velsboot", true);
        break;
    case DISK_PORT_TYPE_ISD:
        ok = PatternPush(patterns, "isd");
        break;
    case DISK_PORT_TYPE_CACHE:
        ok = PatternPush(patterns, "sd");
        if (ok && !VLIBCConfBlockM2Sata())
            ok = PatternPush(patterns, "nvc");
        break;
    case DISK_PORT_TYPE_SYSD:
        ok = PatternPush(patterns, "sysd");
        break;
    default:
        VELSHW_LOG_ERR("disk port type doesn't exist");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (!ok)
        return -1;
    if (GlobInto(patterns, &portType, 1, ppList) != 0) {
        VELSHW_LOG_ERR("VELSDiskPathGlobAndPortCheck fail!");
        return -1;
    }
    return 0;
}

extern "C" int VELSInternalDiskEnum(VLIBSZLIST **ppList) {
    if (ppList == nullptr || *ppList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::SzListPtr all = NewList();
    int rc = -1;
    if (all)
        rc = VELSDiskPortEnum(DISK_PORT_TYPE_INTERNAL, vlibc::InOut(all));
    if (rc != 0) {
        VELSHW_LOG_ERR("Fail to enumerate the internal disks");
        return -1;
    }
    for (int i = 0; i < all->count; i++) {
        const char *name = VLIBCSzListGet(all.get(), i);
        if (name != nullptr && strstr(name, "nvc") == nullptr && VLIBCSzListPush(ppList, name) < 0)
            return -1;
    }
    return 0;
}

extern "C" int VELSM2SataDiskEnum(VLIBSZLIST **ppList) {
    if (ppList == nullptr || *ppList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::SzListPtr patterns = NewList();
    if (!patterns)
        return -1;
    if (!VLIBCConfBlockM2Sata() && !PatternPush(patterns, "nvc"))
        return -1;
    return GlobInto(patterns, nullptr, 0, ppList);
}

extern "C" int VELSSystemInstallDiskEnum(VLIBSZLIST **ppList) {
    if (ppList == nullptr || *ppList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    int type = VLIBCConfRootOnIsolatedDisk() ? DISK_PORT_TYPE_SYSD
               : VLIBCConfSupportDualHead()  ? DISK_PORT_TYPE_EUNIT
                                             : DISK_PORT_TYPE_INTERNAL;
    vlibc::SzListPtr all = NewList();
    int rc = -1;
    if (all)
        rc = VELSDiskPortEnum(type, vlibc::InOut(all));
    if (rc != 0) {
        VELSHW_LOG_ERR("Fail to enumerate the disks those can be used to install system.");
        VELSHW_LOG_ERR("Fail to sort system disks");
        return -1;
    }
    // Smallest location first: unit number, then disk index.
    int n = all->count;
    std::vector<bool> taken(static_cast<size_t>(n > 0 ? n : 0), false);
    for (;;) {
        int best = -1;
        DISK_PATH_INFO bestInfo{};
        for (int i = 0; i < n; i++) {
            const char *name = VLIBCSzListGet(all.get(), i);
            DISK_PATH_INFO info;
            if (taken[static_cast<size_t>(i)] || name == nullptr)
                continue;
            if (VELSDiskPathParse(name, &info) != 0) {
                VELSHW_LOG_ERR("Failed to compare system disks.");
                taken[static_cast<size_t>(i)] = true;
                continue;
            }
            if (best >= 0 && info.unitNum == bestInfo.unitNum && info.index == bestInfo.index) {
                VELSHW_LOG_ERR("Failed to compare system disks.");
                taken[static_cast<size_t>(i)] = true;
                continue;
            }
            if (best < 0 || info.unitNum < bestInfo.unitNum ||
                (info.unitNum == bestInfo.unitNum && info.index < bestInfo.index)) {
                best = i;
                bestInfo = info;
            }
        }
        if (best < 0)
            break;
        taken[static_cast<size_t>(best)] = true;
        if (VLIBCSzListPush(ppList, VLIBCSzListGet(all.get(), best)) < 0) {
            VELSHW_LOG_ERR("Failed to push system disks.");
            return -1;
        }
    }
    return 0;
}
