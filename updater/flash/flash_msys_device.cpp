// UPDTMSysFormat and UPDTMSysGetPartitionInfo: the msys flash driver's own format, partition
// and partition-table requests on "/dev/mtd0".
#include <updt/flash.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>

#include "updt_flash_internal.h"
#include "updt_paths.h"

extern "C" int UPDTMSysFormat(const UPDT_MSYS_PARTITION *partitions, int count) {
    if (partitions == nullptr || count != UPDT_MTD_PATCH_MAX) {
        UPDT_FLASH_LOG("parameter error");
        return -1;
    }
    vlibc::UniqueFd fd(open(UPDT_PATH_MSYS_MTD0, O_RDWR | O_CLOEXEC));
    if (!fd) {
        UPDT_FLASH_LOG("failed to open /dev/mtd0, errno = %d", errno);
        return -1;
    }
    int units = UPDT_MSYS_FLASH_BLOCKS;
    if (ioctl(fd.get(), UPDT_MSYS_IOCTL_FORMAT, &units) != 0) {
        UPDT_FLASH_LOG("failed to format, errno = %d", errno);
        return -1;
    }
    if (ioctl(fd.get(), UPDT_MSYS_IOCTL_PARTITION, partitions) != 0) {
        UPDT_FLASH_LOG("failed to partition, errno = %d", errno);
        return -1;
    }
    return 0;
}

extern "C" int UPDTMSysGetPartitionInfo(UPDT_FIS_ENTRY *entries) {
    namespace fl = updt::flash;
    if (entries == nullptr) {
        UPDT_FLASH_LOG("parameter error ");
        return -1;
    }
    vlibc::UniqueFd fd(open(UPDT_PATH_MSYS_MTD0, O_RDWR | O_CLOEXEC));
    if (!fd) {
        UPDT_FLASH_LOG("fail to open /dev/mtd0, errno = %d", errno);
        return -1;
    }
    UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX] = {};
    if (ioctl(fd.get(), UPDT_MSYS_IOCTL_GET_PARTS, parts) != 0) {
        UPDT_FLASH_LOG("fail to get partition information, errno = %d", errno);
        return -1;
    }
    // The names become file names of the backups: a table with one that is not a single path
    // component, or not ended within its 16 bytes, is refused whole.
    for (const UPDT_MSYS_PARTITION &p : parts) {
        if (p.name[0] != '\0' && !fl::NameUsable(p.name, sizeof(p.name))) {
            UPDT_FLASH_LOG("fail to get partition information, errno = %d", EINVAL);
            return -1;
        }
    }
    for (int i = 0; i < UPDT_MTD_PATCH_MAX; ++i) {
        memcpy(entries[i].name, parts[i].name, sizeof(entries[i].name));
        entries[i].flash_base = parts[i].offset;
        entries[i].size = parts[i].size;
    }
    return 0;
}
