// VELSDiskListFilter: dropping the nodes of a disk list that a predicate rejects.
#include <velshw/drive_bundle.h>

#include <cstdlib>

extern "C" int VELSDiskListFilter(DISK_LIST **ppHead, DISK_LIST_PREDICATE predicate) {
    if (ppHead == nullptr || *ppHead == nullptr || predicate == nullptr)
        return 0;
    int kept = 0;
    DISK_LIST **link = ppHead;
    while (*link != nullptr) {
        DISK_LIST *node = *link;
        if (predicate(node) != 0) {
            *link = node->pNext;
            VELSDiskInfoFree(node->pDiskInfo);
            free(node);
        } else {
            ++kept;
            link = &node->pNext;
        }
    }
    return kept;
}
