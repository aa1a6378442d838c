// ebox_is_eunit_supported and ebox_is_present: whether the appliance takes expansion units,
// and whether a SCSI host directory has one with disks.
#include <velshw/ebox.h>
#include <vlibc/owners.hpp>

#include <fcntl.h>
#include <sys/ioctl.h>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_paths.h"

namespace {

// The BIOS driver's answer to this request tells whether units can be attached; 0 and 3 say
// no.
constexpr unsigned long kEunitSupportRequest = 0x80044B29;

// A yes is kept for the process; after a no the driver is asked again next time.
int gSupported = 0;

} // namespace

extern "C" int ebox_is_eunit_supported(void) {
    if (gSupported == 1)
        return 1;
    vlibc::UniqueFd fd(open(VELSHW_DEV_BIOS, O_RDWR | O_CLOEXEC));
    if (!fd)
        return 0;
    int answer = 0;
    if (ioctl(fd.get(), kEunitSupportRequest, &answer) != -1 && answer != 0 && answer != 3)
        gSupported = 1;
    return gSupported;
}

extern "C" int ebox_is_present(const char *dir) {
    if (dir == nullptr || !ebox_is_eunit_supported())
        return 0;
    char info[4096];
    if (!velshw::ebox::JoinPath(info, sizeof(info), dir, VELSHW_EBOX_INFO_FILE))
        return 0;
    char list[512] = {};
    return ebox_info_key_get("vels_device_list", info, list, sizeof(list)) && list[0] != '\0' ? 1
                                                                                              : 0;
}
