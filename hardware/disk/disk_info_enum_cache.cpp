// VELSDiskInfoEnumCached, VELSDiskInfoEnumSave: the enumeration cache file, which lets callers
// skip the slow live enumeration while the hardware daemon runs.
#include <velshw/disk_info.h>
#include <velshw/disk_port.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc_query.h>
#include <vlibc/trusted_file.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "velshw_disk_enum_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

// The cache lies in world-writable /tmp: only root's trusted file is read.
int OpenCache() {
    return VLIBCFileOpenTrusted(VELSHW_PATH_ENUM_DETAIL_LIST, O_RDONLY, 0);
}

int EnumLive(const DISK_ENUM_SELECTION *selection, DISK_LIST **head, const char *message) {
    int n = VELSDiskInfoEnumByContainer(selection, head);
    if (n == -1)
        VELSHW_LOG_ERR("%s", message);
    return n;
}

} // namespace

extern "C" int VELSDiskInfoEnumCached(const DISK_ENUM_SELECTION *pSelection, DISK_LIST **ppHead) {
    if (ppHead == nullptr) {
        VELSHW_LOG_ERR("Bad parameters");
        return -1;
    }
    if (VLIBCProcIsAlive(VELSHW_PROC_SCEMD) != 1)
        return EnumLive(pSelection, ppHead, "DiskInfoEnum failed");
    vlibc::UniqueFd fd(OpenCache());
    if (!fd)
        return EnumLive(pSelection, ppHead, "can't find enumlist_det, try to diskInfoEnum failed");
    // Without a mask every container is selected.
    int mask = pSelection != nullptr && pSelection->blHasMask ? pSelection->mask : -1;
    int taken = velshw::DiskEnumCacheRead(fd.get(), mask, ppHead);
    if (taken == -1)
        return -1;
    // A damaged or shrinking file is only a missing speed-up.
    if (taken <= 0)
        return EnumLive(pSelection, ppHead,
                        "SZF_ENUM_DETAIL_LIST disk count is 0, and try to diskInfoEnum failed");
    return taken;
}

namespace {

// The port types in the order the cache file lists them.
constexpr int kSaveOrder[] = {DISK_PORT_TYPE_INTERNAL, DISK_PORT_TYPE_EUNIT, DISK_PORT_TYPE_CACHE,
                              DISK_PORT_TYPE_SYSD,     DISK_PORT_TYPE_USB,   DISK_PORT_TYPE_ESATA};

bool WriteAll(int fd, const unsigned char *data, size_t size) {
    while (size > 0) {
        ssize_t n = VLIBCProcWrite(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

extern "C" int VELSDiskInfoEnumSave(const DiskHibernationFilter *pFilter) {
    DISK_LIST *list = nullptr;
    int total = 0;
    for (int portType : kSaveOrder) {
        int n = VELSDiskInfoEnum(&list, portType, pFilter);
        if (n < 0) {
            VELSDiskListFree(list);
            return -1;
        }
        total += n;
    }
    velshw::DiskListPtr owner(list);
    // A fresh name (O_EXCL) in world-writable /tmp: a planted file or link there is never
    // written through, and readers see the old file or the whole new one.
    std::string tmp = std::string(VELSHW_PATH_ENUM_DETAIL_LIST) + ".XXXXXX";
    vlibc::UniqueFd fd(mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd) {
        VELSHW_LOG_ERR("fail to save enumlist, device is busy....\n");
        return total;
    }
    bool ok = fchmod(fd.get(), 0644) == 0;
    for (const DISK_LIST *node = list; ok && node != nullptr && node->pDiskInfo != nullptr;
         node = node->pNext) {
        unsigned char record[DISK_ENUM_RECORD_SIZE];
        velshw::DiskEnumRecordEncode(*node->pDiskInfo, record);
        ok = WriteAll(fd.get(), record, sizeof(record));
    }
    if (!ok)
        VELSHW_LOG_ERR("fail to save enumlist: cannot write %s: %m", tmp.c_str());
    if (fd.Close() != 0 && ok) {
        VELSHW_LOG_ERR("fail to save enumlist: cannot close %s: %m", tmp.c_str());
        ok = false;
    }
    if (ok && rename(tmp.c_str(), VELSHW_PATH_ENUM_DETAIL_LIST) != 0) {
        VELSHW_LOG(LOG_WARNING, "Failed to rename %s into %s.", tmp.c_str(),
                   VELSHW_PATH_ENUM_DETAIL_LIST);
        ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        return total;
    }
    return 0;
}
