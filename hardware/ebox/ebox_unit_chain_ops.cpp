// The unit functions that walk every chip of the unit's chain: disk LEDs by the unit's disk
// index, the disk lights, the disk list, the disk count and the error-handling state.
#include <velshw/ebox_ops.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cstdlib>
#include <cstring>

#include "velshw_log.h"

extern "C" int ebox_unit_led_disk_status_control(EBOX_HANDLE *unit, int status, unsigned index) {
    if (unit == nullptr)
        return 0;
    // The unit's disk index runs over the chips' disks, first chip first.
    for (EBOX_HANDLE *chip = unit->pNextChip; chip != nullptr; chip = chip->pNextChip) {
        if (chip->MaxDiskGet == nullptr)
            continue;
        const unsigned n = static_cast<unsigned>(chip->MaxDiskGet(chip));
        if (index < n)
            return chip->LedDiskStatusControl != nullptr
                       ? chip->LedDiskStatusControl(chip, status, index)
                       : 0;
        index -= n;
    }
    return 0;
}

extern "C" int ebox_unit_led_disk_status_all_control(EBOX_HANDLE *unit, int status) {
    if (unit == nullptr)
        return 0;
    int result = 0;
    for (EBOX_HANDLE *chip = unit->pNextChip; chip != nullptr; chip = chip->pNextChip)
        if (chip->LedDiskStatusAllControl != nullptr)
            result = chip->LedDiskStatusAllControl(chip, status);
    return result;
}

extern "C" int ebox_unit_led_disk_light(EBOX_HANDLE *unit, int on) {
    if (unit == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    for (EBOX_HANDLE *chip = unit->pNextChip; chip != nullptr; chip = chip->pNextChip)
        if (chip->LedDiskLight != nullptr && chip->LedDiskLight(chip, on) == 0)
            return 0;
    return 1;
}

// The chips' lists joined with "," (each chip's own list is already ","-separated). A list
// that does not fit whole fails the call rather than leaving a cut device name.
extern "C" int ebox_unit_disk_path_get(EBOX_HANDLE *unit, char *buf, int size) {
    if (buf == nullptr || size < 512 || unit == nullptr)
        return 0;
    memset(buf, 0, static_cast<size_t>(size));
    size_t used = 0;
    for (EBOX_HANDLE *chip = unit->pNextChip; chip != nullptr; chip = chip->pNextChip) {
        if (chip->DevicePathGet == nullptr)
            continue;
        constexpr size_t kPartSize = 512; // what a chip's DevicePathGet asks for
        vlibc::FreePtr<char> part(static_cast<char *>(calloc(1, kPartSize)));
        if (!part) {
            VELSHW_LOG_ERR("Failed to alloc Buf");
            buf[0] = '\0';
            return 0;
        }
        if (!chip->DevicePathGet(chip, part.get(), static_cast<int>(kPartSize))) {
            VELSHW_LOG_ERR("Failed to get disk path of Host %u", chip->uHostNo);
            buf[0] = '\0';
            return 0;
        }
        const size_t len = strnlen(part.get(), kPartSize);
        if (len == 0)
            continue;
        const size_t separator = used > 0 ? 1 : 0;
        if (used + separator + len + 1 > static_cast<size_t>(size)) {
            buf[0] = '\0';
            return 0;
        }
        if (separator)
            buf[used++] = ',';
        memcpy(buf + used, part.get(), len);
        used += len;
        buf[used] = '\0';
    }
    return 1;
}

extern "C" int ebox_unit_error_process_get(EBOX_HANDLE *unit, int *flag) {
    if (unit == nullptr) {
        if (flag != nullptr)
            *flag = 0;
        return 1;
    }
    if (flag == nullptr)
        return 0;
    for (EBOX_HANDLE *chip = unit->pNextChip; chip != nullptr; chip = chip->pNextChip) {
        if (chip->ErrorProcessGet == nullptr)
            continue;
        int inError = 0;
        if (!chip->ErrorProcessGet(chip, &inError))
            return 0;
        if (inError) {
            *flag = 1;
            return 1;
        }
    }
    *flag = 0;
    return 1;
}

extern "C" int ebox_unit_disk_count_get(EBOX_HANDLE *unit) {
    if (unit == nullptr)
        return -1;
    int total = 0;
    for (EBOX_HANDLE *chip = unit->pNextChip; chip != nullptr; chip = chip->pNextChip) {
        if (chip->MaxDiskGet == nullptr)
            continue;
        const int n = chip->MaxDiskGet(chip);
        if (n < 0) {
            VELSHW_LOG_ERR("failed to get disk number of host %u", chip->uHostNo);
            return -1;
        }
        total += n;
    }
    return total;
}
