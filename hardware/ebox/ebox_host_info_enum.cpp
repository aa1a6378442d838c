// ebox_host_info_enum, ebox_host_info_free: the SCSI hosts with an expansion unit, in the order
// of their directory names, merged into one record per directly attached unit.
#include <velshw/ebox.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <vlibc/owners.hpp>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_paths.h"

namespace {

bool HostInfoInit(EBOX_HOST_INFO *rec, const char *name) {
    rec->uHostNo = static_cast<uint32_t>(strtoul(name + 4, nullptr, 10));
    rec->iSeq = 1;
    int n = snprintf(rec->szPath, sizeof(rec->szPath), "%s%s/", VELSHW_PATH_SCSI_HOST, name);
    return n > 0 && size_t(n) < sizeof(rec->szPath);
}

} // namespace

extern "C" void ebox_host_info_free(EBOX_HOST_INFO *list) {
    while (list != nullptr) {
        EBOX_HOST_INFO *next = list->pNext;
        VLIBCSzListFree(list->pslDevices);
        ebox_handle_chain_free(list->handle.pNextChip);
        free(list);
        list = next;
    }
}

extern "C" int ebox_host_info_enum(EBOX_HOST_INFO **list) {
    if (list == nullptr)
        return -1;
    vlibc::DirEntries dir;
    dir.count = scandir(VELSHW_PATH_SCSI_HOST, &dir.names, nullptr, alphasort);
    if (dir.count < 0) {
        dir.count = 0;
        return -1;
    }
    EBOX_HOST_INFO **tail = list;
    while (*tail != nullptr)
        tail = &(*tail)->pNext;
    for (int i = 0; i < dir.count; ++i) {
        char name[256];
        velshw::ebox::CopyText(name, sizeof(name), dir.names[i]->d_name);
        if (fnmatch("host*", name, 0) != 0)
            continue;
        auto *rec = static_cast<EBOX_HOST_INFO *>(calloc(1, sizeof(EBOX_HOST_INFO)));
        if (rec == nullptr)
            continue;
        if (!HostInfoInit(rec, name) || !ebox_handle_get(rec->szPath, &rec->handle, rec->uHostNo) ||
            !ebox_host_info_fill(rec)) {
            ebox_host_info_free(rec);
            continue;
        }
        *tail = rec;
        tail = &rec->pNext;
    }
    EBOX_HOST_INFO *merged = ebox_host_info_merge(*list);
    ebox_host_info_free(*list);
    *list = merged;
    // Nothing merged: the enumerated records are gone too, so a caller that takes 0 for "no
    // units" leaks nothing.
    int count = 0;
    for (EBOX_HOST_INFO *rec = merged; rec != nullptr; rec = rec->pNext)
        ++count;
    return count;
}
