// VELSBiosOpen: the maker's BIOS driver device.
#include <velshw/system.h>
#include <vlibc/error.h>

#include <fcntl.h>

#include "velshw_paths.h"

extern "C" int VELSBiosOpen(void) {
    int fd = open(VELSHW_DEV_BIOS, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    return fd;
}
