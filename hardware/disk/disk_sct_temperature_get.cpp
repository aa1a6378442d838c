// VELSDiskSctTemperatureGet: the current temperature from the SCT status log, read with one
// ATA PASS-THROUGH(16) READ LOG EXT of log address 0xE0 through the raw-command tool.
#include <velshw/disk_status.h>
#include <velshw/disk_temperature.h>
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <sys/wait.h>

#include "velshw_disk_temperature_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSDiskSctTemperatureGet(const char *szDevPath) {
    if (szDevPath == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (VELSDiskSctCmdSupportGet(szDevPath) == 0)
        return -1;
    FILE *dump = VLIBCProcPopenl(VELSHW_TOOL_SG_RAW, "r", "-r", "512", szDevPath, "85", "08", "0e",
                                 "00", "00", "00", "01", "00", "e0", "00", "00", "00", "00", "00",
                                 "2f", "00", static_cast<char *>(nullptr));
    if (dump == nullptr)
        return -1;
    int temperature = velshw::SctTemperatureParse(dump);
    // Read to the end so that the tool is not stopped by a closed pipe.
    char rest[256];
    while (fgets(rest, sizeof(rest), dump) != nullptr) {
    }
    int status = VLIBCProcPclose(dump);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return temperature > 100 ? -1 : temperature;
}
