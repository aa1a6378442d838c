// VELSDiskListPush, VELSDiskListFree: the list of disk records, which owns its records.
#include <velshw/disk_info.h>

#include <cstdlib>

#include "velshw_log.h"

extern "C" void VELSDiskListPush(DISK_LIST **ppHead, DISK_INFO *pInfo) {
    if (ppHead == nullptr || pInfo == nullptr)
        return;
    auto *node = static_cast<DISK_LIST *>(calloc(1, sizeof(DISK_LIST)));
    if (node == nullptr) {
        VELSHW_LOG_ERR("Failed to allocate, errno=%m");
        return;
    }
    node->pDiskInfo = pInfo;
    DISK_LIST **link = ppHead;
    while (*link != nullptr)
        link = &(*link)->pNext;
    *link = node;
}

extern "C" void VELSDiskListFree(DISK_LIST *pHead) {
    while (pHead != nullptr) {
        DISK_LIST *next = pHead->pNext;
        VELSDiskInfoFree(pHead->pDiskInfo);
        free(pHead);
        pHead = next;
    }
}
