// VELSDiskPortToContainer and VELSDiskContainerGet: the container of a port type.
#include <velshw/disk.h>
#include <velshw/disk_port.h>
#include <vlibc/error.h>

#include "velshw_log.h"

extern "C" int VELSDiskPortToContainer(int portType, int *pContainer) {
    if (pContainer == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    switch (portType) {
    case DISK_PORT_TYPE_INTERNAL:
        *pContainer = DISK_CONTAINER_INTERNAL;
        return 0;
    case DISK_PORT_TYPE_EUNIT:
        *pContainer = DISK_CONTAINER_EUNIT;
        return 0;
    case DISK_PORT_TYPE_USB:
    case DISK_PORT_TYPE_OTHER:
    case DISK_PORT_TYPE_MMC:
        *pContainer = DISK_CONTAINER_EXTERNAL;
        return 0;
    case DISK_PORT_TYPE_ESATA:
        *pContainer = DISK_CONTAINER_ESATA;
        return 0;
    case DISK_PORT_TYPE_CACHE:
        *pContainer = DISK_CONTAINER_CACHE;
        return 0;
    case DISK_PORT_TYPE_SYSD:
        *pContainer = DISK_CONTAINER_SYSD;
        return 0;
    default:
        VELSHW_LOG(LOG_DEBUG, "Unknown diskType");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
}

extern "C" int VELSDiskContainerGet(const char *szDevPath, int *pContainer) {
    if (szDevPath == nullptr || pContainer == nullptr) {
        VELSHW_LOG_ERR("bad paramters");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    return VELSDiskPortToContainer(VELSDiskPortTypeGet(szDevPath), pContainer);
}
