// VELSDiskScsiProtocolGet: the SCSI protocol of a disk (2 on a virtual machine).
#include <velshw/disk.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>

extern "C" int VELSDiskScsiProtocolGet(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return VLIBCConfIsVirtualPlatform() ? 2 : 0;
}
