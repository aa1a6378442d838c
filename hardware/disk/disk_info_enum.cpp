// VELSDiskInfoEnum, VELSDiskInfoEnumByContainer: the disks of one port type, and of a set of
// containers.
#include <velshw/disk.h>
#include <velshw/disk_info.h>
#include <velshw/disk_port.h>
#include <velshw/disk_temperature.h>
#include <velshw/ebox.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/list.h>

#include <cstring>

#include "velshw_disk_enum_internal.h"
#include "velshw_log.h"

namespace {

bool Listed(const DISK_PATH_NODE *list, const char *path) {
    for (; list != nullptr; list = list->pNext)
        if (strcmp(list->szPath, path) == 0)
            return true;
    return false;
}

// The filter keeps sleeping disks asleep; USB and other external disks are never asked.
bool ReadsTemperature(int portType, const DiskHibernationFilter *filter, const char *path) {
    bool plain = portType != DISK_PORT_TYPE_USB && portType != DISK_PORT_TYPE_OTHER;
    if (filter == nullptr)
        return plain;
    if (filter->mode == DISK_HIBERNATION_NO_TEMPERATURE)
        return false;
    if (portType == DISK_PORT_TYPE_EUNIT)
        return filter->pEunitList == nullptr || !Listed(filter->pEunitList, path);
    if (portType == DISK_PORT_TYPE_USB)
        return false;
    return plain;
}

} // namespace

extern "C" int VELSDiskInfoEnum(DISK_LIST **ppHead, int portType,
                                const DiskHibernationFilter *pFilter) {
    if (ppHead == nullptr) {
        VELSHW_LOG_ERR("Bad parameters");
        return -1;
    }
    int dualHead = VLIBCConfSupportDualHead();
    int sas = VLIBCConfSupportSas();
    if (portType == DISK_PORT_TYPE_EUNIT && ebox_is_eunit_supported() != 1 && !sas)
        return 0;
    // The port enumeration may grow the list into a new block.
    VLIBSZLIST *raw = VLIBCSzListAlloc(1024);
    int rc = raw != nullptr ? VELSDiskPortEnum(portType, &raw) : -1;
    vlibc::SzListPtr names(raw);
    if (rc != 0 || raw == nullptr) {
        VELSHW_LOG_ERR("unable to enum internal sata devices, errno=0x%X", VLIBCErrGet());
        return -1;
    }
    if (portType == DISK_PORT_TYPE_INTERNAL && raw->count == 0)
        return VLIBCConfIsPodunit() || dualHead || VLIBCConfRootOnIsolatedDisk() ? 0 : -1;
    int virt = VLIBCConfIsVirtualPlatform();
    int count = 0;
    for (int i = 0; i < raw->count; ++i) {
        const char *name = VLIBCSzListGet(raw, i);
        if (name == nullptr || name[0] == '\0')
            continue;
        DISK_INFO *info = nullptr;
        if (VELSDiskInfoRead(name, &info) <= 0 || info == nullptr) {
            VELSHW_LOG_ERR("Failed to get disk information %s", name);
            continue;
        }
        info->temperature = 0;
        if (!virt && ReadsTemperature(portType, pFilter, info->szPath))
            info->temperature = VELSDiskTemperatureGet(info->szPath);
        if (velshw::DiskListAppend(ppHead, info))
            ++count;
    }
    return count;
}

namespace velshw {

// The order in which the containers are enumerated, with their port types.
const ContainerPort kContainerOrder[6] = {
    {DISK_CONTAINER_INTERNAL, DISK_PORT_TYPE_INTERNAL},
    {DISK_CONTAINER_EUNIT, DISK_PORT_TYPE_EUNIT},
    {DISK_CONTAINER_CACHE, DISK_PORT_TYPE_CACHE},
    {DISK_CONTAINER_EXTERNAL, DISK_PORT_TYPE_USB},
    {DISK_CONTAINER_ESATA, DISK_PORT_TYPE_ESATA},
    {DISK_CONTAINER_SYSD, DISK_PORT_TYPE_SYSD},
};

} // namespace velshw

extern "C" int VELSDiskInfoEnumByContainer(const DISK_ENUM_SELECTION *pSelection,
                                           DISK_LIST **ppHead) {
    if (ppHead == nullptr) {
        VELSHW_LOG_ERR("Bad parameters");
        return -1;
    }
    bool all = pSelection == nullptr || !pSelection->blHasMask;
    DISK_LIST *list = nullptr;
    int total = 0;
    for (const auto &c : velshw::kContainerOrder) {
        if (!all && (pSelection->mask & c.container) == 0)
            continue;
        int n = VELSDiskInfoEnum(&list, c.portType, nullptr);
        if (n < 0) {
            VELSDiskListFree(list);
            return -1;
        }
        total += n;
    }
    // Appended after what the caller's list holds.
    DISK_LIST **tail = ppHead;
    while (*tail != nullptr)
        tail = &(*tail)->pNext;
    *tail = list;
    return total;
}
