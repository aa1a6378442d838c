// VELSDiskInfoFree, VELSDiskListPush, VELSDiskListFree: disk records and the list that owns
// them.
#include <velshw/disk_info.h>

#include <cstdlib>

#include "velshw_disk_enum_internal.h"
#include "velshw_log.h"

extern "C" void VELSDiskInfoFree(DISK_INFO *pInfo) {
    free(pInfo);
}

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

namespace velshw {

bool DiskListAppend(DISK_LIST **head, DISK_INFO *info) {
    VELSDiskListPush(head, info);
    DISK_LIST *tail = *head;
    while (tail != nullptr && tail->pNext != nullptr)
        tail = tail->pNext;
    if (tail == nullptr || tail->pDiskInfo != info) {
        VELSDiskInfoFree(info);
        return false;
    }
    return true;
}

} // namespace velshw
