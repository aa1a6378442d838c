// Whether the system partition can take the new root file system.
#include "updt_log.h"
#include "updt_paths.h"

#include <updt/space.h>
#include <vlibc/conf.h>
#include <vlibc/device.h>
#include <vlibc/owners.hpp>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Partitions of the system disk: the system partition and the one after the swap space.
int SysPartitionNumber() {
    return VLIBCConfAliVxo() == 1 ? 5 : 1;
}
int DataPartitionNumber() {
    return VLIBCConfAliVxo() == 1 ? 7 : 3;
}

// The known layouts whose system partition can be enlarged: its size in sectors, and the first
// sector that the following partition must start above.
constexpr uint64_t kResizeableSizes[] = {530082, 273042};
constexpr unsigned long kResizeableStartAbove = 1333331;

// needed + reserve, saturating: a huge size from an update must never wrap into a small one.
uint64_t WithReserve(uint64_t needed) {
    return needed > UINT64_MAX - UPDT_SYS_PARTITION_RESERVE_KB
               ? UINT64_MAX
               : needed + UPDT_SYS_PARTITION_RESERVE_KB;
}

} // namespace

extern "C" bool UPDTSysPartitionResizeable(uint64_t sysPartitionSectors) {
    unsigned long start = 0, type = 0;
    const int part = DataPartitionNumber();
    if (SfdiskPartitionRun(part, UPDT_SYS_DISK, &start, &type) < 0) {
        UPDT_LOG_ERR("RCPartitionConfigs(/dev/sda%d) failed", part);
        return false;
    }
    if (start <= kResizeableStartAbove) {
        UPDT_LOG_ERR("System Partition is not resizeable. (%llu)",
                     static_cast<unsigned long long>(start));
        return false;
    }
    for (uint64_t size : kResizeableSizes)
        if (sysPartitionSectors == size)
            return true;
    return false;
}

extern "C" bool UPDTSysPartitionHasRoom(uint64_t neededKB) {
    const uint64_t wanted = WithReserve(neededKB);
    uint64_t capacityKB = 0;
    if (VLIBCConfSupportRaid() == 1) {
        vlibc::UniqueFd fd(open(UPDT_PATH_SYS_RAID_DEVICE, O_RDONLY | O_CLOEXEC));
        if (!fd) {
            UPDT_LOG_ERR("Failed to open [%s]", UPDT_PATH_SYS_RAID_DEVICE);
            return false;
        }
        uint64_t bytes = 0;
        int rc = ioctl(fd.get(), BLKGETSIZE64, &bytes);
        fd.reset();
        if (rc != 0) {
            UPDT_LOG_ERR("Failed to ioctl get size [BLKGETSIZE64]");
            return false;
        }
        capacityKB = bytes / 1024;
    } else {
        unsigned long start = 0, type = 0;
        const int part = SysPartitionNumber();
        long long sectors = SfdiskPartitionRun(part, UPDT_SYS_DISK, &start, &type);
        if (sectors < 0) {
            UPDT_LOG_ERR("RCPartitionConfigs(/dev/sda%d) failed", part);
            return false;
        }
        capacityKB = UPDTSysPartitionResizeable(static_cast<uint64_t>(sectors))
                         ? UPDT_SYS_PARTITION_RESIZED_KB
                         : static_cast<uint64_t>(sectors) / 2;
    }
    if (capacityKB >= wanted)
        return true;
    UPDT_LOG_ERR("System Partition is not sufficient. (%lu < %lld)",
                 static_cast<unsigned long>(capacityKB),
                 static_cast<long long>(wanted > INT64_MAX ? INT64_MAX : wanted));
    return false;
}
