// Volume-information records made from the volume table and the mounted file systems.
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/fs.h>
#include <vlibc/owners.hpp>
#include <vlibc/volume.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

void CopyTruncated(char *dst, size_t size, const char *src) {
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Whether a volume of the internal or expansion-unit kind is left out of the records.
bool Skipped(const VOLUME_TAB_ENTRY *e, int options) {
    if (e->location != VOLUME_LOC_INTERNAL && e->location != VOLUME_LOC_EUNIT)
        return false;
    if (VLIBVolumeIsUsedByGlusterfs(e->szMountPoint) == 1 &&
        (options & VOLUME_OPT_KEEP_BRICKS) == 0)
        return true;
    int attr = VOLUME_ATTR_DEFAULT;
    if (VLIBVolumeAttributeGet(e->szMountPoint, &attr) != 0) {
        VLIBC_LOG_ERR("Failed to get volume attribute over [%s]", e->szMountPoint);
        return true;
    }
    return (attr & VOLUME_ATTR_HIDDEN) != 0 && (options & VOLUME_OPT_KEEP_HIDDEN) == 0;
}

void Append(VOLUME_INFO **ppList, VOLUME_INFO *tail) {
    VOLUME_INFO **pp = ppList;
    while (*pp != nullptr)
        pp = &(*pp)->pNext;
    *pp = tail;
}

} // namespace

extern "C" void VLIBVolumeInfoListFree(VOLUME_INFO *pList) {
    while (pList != nullptr) {
        VOLUME_INFO *next = pList->pNext;
        free(pList);
        pList = next;
    }
}

extern "C" int VLIBVolumeInfoListFromTable(VOLUME_INFO **ppList, const VOLUME_TAB_ENTRY *pTable,
                                           int onlyFirst, int options) {
    if (ppList == nullptr) {
        VLIBC_LOG_ERR("Bad parameters");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    VOLUME_INFO *made = nullptr;
    for (const VOLUME_TAB_ENTRY *e = pTable; e != nullptr; e = e->pNext) {
        if (Skipped(e, options))
            continue;
        int num = 0, kind = 0;
        if (VLIBVolumePathParse(e->szMountPoint, &num, &kind) != 1) {
            VLIBC_LOG_ERR("Failed to parse volume path: %s", e->szMountPoint);
            VLIBVolumeInfoListFree(made);
            return -1;
        }
        auto *info = static_cast<VOLUME_INFO *>(calloc(1, sizeof(VOLUME_INFO)));
        if (info == nullptr) {
            VLIBC_LOG_ERR("Fail to allocate. errno=%m");
            VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
            VLIBVolumeInfoListFree(made);
            return -1;
        }
        vlibc::FsInfoPtr fs;
        int found = FSInfoGet(e->szMountPoint, vlibc::InOut(fs));
        if (found < 0)
            VLIBC_LOG_ERR("Failed to get file system information: %s", e->szMountPoint);

        info->volNum = num;
        info->volKind = kind;
        info->containerType = e->containerType;
        CopyTruncated(info->szDevPath, sizeof(info->szDevPath), e->szDevPath);
        CopyTruncated(info->szMountPoint, sizeof(info->szMountPoint), e->szMountPoint);
        if (found == 1 && fs != nullptr) {
            info->mounted = 1;
            info->writable =
                (e->status == VOLUME_STATUS_CRASHED || fs->state == FS_STATE_RO) ? 0 : 1;
            info->availBytes = fs->availBytes;
            info->totalBytes = fs->totalBytes;
            info->fsType = fs->type;
        } else {
            info->fsType = -1;
        }
        info->pNext = made;
        made = info;
        if (onlyFirst)
            break;
    }
    Append(ppList, made);
    return 0;
}

extern "C" VOLUME_INFO *VLIBVolumeMountVolInfoEnum(int onlyFirst, int options) {
    int mask = VOLUME_LOC_INTERNAL | VOLUME_LOC_EUNIT;
    VOLUME_TAB_FILTER filter{VLIBVolumeLocationFilter, &mask};
    VOLUME_TAB_ENTRY *table = nullptr;
    if (VLIBVolumeTableEnum(&table, &filter) != 0) {
        VLIBC_LOG_ERR("Fail to enum volume table");
        return VLIBC_ERR_FAIL_AS(ERR_VOLUME_TABLE, nullptr);
    }
    VOLUME_INFO *list = nullptr;
    int rc = VLIBVolumeInfoListFromTable(&list, table, onlyFirst, options);
    VLIBVolumeTabListFree(table);
    if (rc != 0) {
        VLIBC_LOG_ERR("Fail to get vol info list by vol tab list");
        VLIBC_ERR_SET(ERR_VOLUME_INFO_LIST);
        VLIBVolumeInfoListFree(list);
        return nullptr;
    }
    try {
        std::vector<VOLUME_INFO *> v;
        for (VOLUME_INFO *p = list; p != nullptr; p = p->pNext)
            v.push_back(p);
        std::stable_sort(v.begin(), v.end(), [](const VOLUME_INFO *a, const VOLUME_INFO *b) {
            return a->volNum < b->volNum;
        });
        for (size_t i = 0; i < v.size(); ++i)
            v[i]->pNext = i + 1 < v.size() ? v[i + 1] : nullptr;
        list = v.empty() ? nullptr : v.front();
    } catch (const std::bad_alloc &) {
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        VLIBVolumeInfoListFree(list);
        return nullptr;
    }
    VLIBCErrSet(0, __FILE__, __LINE__);
    return list;
}

extern "C" VOLUME_INFO *VLIBVolumeMountVolAllEnum(int onlyFirst, int locMask, int options) {
    if (locMask == 0)
        locMask = VOLUME_LOC_INTERNAL;
    VOLUME_INFO *list = nullptr;
    if ((locMask & (VOLUME_LOC_INTERNAL | VOLUME_LOC_EUNIT)) != 0)
        list = VLIBVolumeMountVolInfoEnum(onlyFirst, options);
    int external = locMask & (VOLUME_LOC_USB | VOLUME_LOC_ESATA);
    if (external == 0)
        return list;

    VOLUME_TAB_FILTER filter{VLIBVolumeLocationFilter, &external};
    VOLUME_TAB_ENTRY *table = nullptr;
    if (VLIBVolumeTableEnum(&table, &filter) != 0) {
        VLIBC_LOG_ERR("Fail to enum volume table");
        VLIBC_LOG_ERR("Fail to enum external volume");
        return list;
    }
    if (VLIBVolumeInfoListFromTable(&list, table, onlyFirst, 0) != 0) {
        VLIBC_LOG_ERR("Fail to get vol info list by vol tab list");
        VLIBC_LOG_ERR("Fail to enum external volume");
    }
    VLIBVolumeTabListFree(table);
    return list;
}
