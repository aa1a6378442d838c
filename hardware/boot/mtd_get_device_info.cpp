// VELSMTDGetDeviceInfo: the geometry of an MTD flash device (MEMGETINFO).
#include <velshw/boot_lock.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <syslog.h>
#include <unistd.h>

// The record is handed to the kernel as its own mtd_info_user.
static_assert(sizeof(VELS_MTD_INFO) == 32);
static_assert(sizeof(VELS_MTD_INFO) == sizeof(struct mtd_info_user));
static_assert(offsetof(VELS_MTD_INFO, type) == offsetof(struct mtd_info_user, type));
static_assert(offsetof(VELS_MTD_INFO, flags) == offsetof(struct mtd_info_user, flags));
static_assert(offsetof(VELS_MTD_INFO, size) == offsetof(struct mtd_info_user, size));
static_assert(offsetof(VELS_MTD_INFO, erasesize) == offsetof(struct mtd_info_user, erasesize));
static_assert(offsetof(VELS_MTD_INFO, writesize) == offsetof(struct mtd_info_user, writesize));
static_assert(offsetof(VELS_MTD_INFO, oobsize) == offsetof(struct mtd_info_user, oobsize));
static_assert(offsetof(VELS_MTD_INFO, padding) == offsetof(struct mtd_info_user, padding));

extern "C" int VELSMTDGetDeviceInfo(const char *device, VELS_MTD_INFO *info, int length) {
    if (device == nullptr || info == nullptr || length < static_cast<int>(sizeof(*info))) {
        syslog(LOG_ERR, "%s(%d): parameter error", "VELSMTDGetDeviceInfo", __LINE__);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    std::memset(info, 0, static_cast<size_t>(length));
    vlibc::UniqueFd fd(open(device, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        syslog(LOG_ERR, "%s(%d): fail to open mtd device, errno = %d", "VELSMTDGetDeviceInfo",
               __LINE__, errno);
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    int result = 0;
    if (ioctl(fd.get(), MEMGETINFO, info) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to get mtd size, errno = %d", "VELSMTDGetDeviceInfo",
               __LINE__, errno);
        VLIBC_ERR_SET(ERR_READ_FAILED);
        result = -1;
    }
    return result;
}
