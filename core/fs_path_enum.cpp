// Mount directories of the mount table that pass a filter.
#include "fs_internal.h"
#include "vlibc_log.h"
#include "vlibc_paths.h"

#include <vlibc/error.h>
#include <vlibc/fs.h>
#include <vlibc/list.h>

#include <cstring>
#include <new>

namespace {

bool Passes(const VLIB_FS_FILTER *filter, const vlibc::fs::MountLine &line) {
    if (filter == nullptr)
        return true;
    if (filter->szPrefix != nullptr &&
        line.dir.compare(0, strlen(filter->szPrefix), filter->szPrefix) != 0)
        return false;
    if (filter->flags == 0)
        return true;
    const bool ro = line.options.starts_with("ro");
    const bool rw = line.options.starts_with("rw");
    return (ro && (filter->flags & FS_FILTER_RO) != 0) ||
           (rw && (filter->flags & FS_FILTER_RW) != 0);
}

} // namespace

extern "C" int VLIBFSPathEnum(const VLIB_FS_FILTER *pFilter, VLIBSZLIST **ppList) {
    if (ppList == nullptr || *ppList == nullptr) {
        VLIBC_LOG_DEBUG("bad parameter");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    bool pushed = true;
    try {
        bool opened =
            vlibc::fs::ForEachMount(VLIBC_PATH_PROC_MOUNTS, [&](const vlibc::fs::MountLine &l) {
                if (l.type == "aufs" || !Passes(pFilter, l))
                    return true;
                pushed = VLIBCSzListPush(ppList, l.dir.c_str()) >= 0;
                return pushed;
            });
        if (!opened) {
            VLIBC_LOG_DEBUG("Failed to open /proc/mounts, errno=%m");
            return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
        }
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
    // A directory that could not be added would silently go missing from the caller's view.
    return pushed ? 0 : -1;
}
