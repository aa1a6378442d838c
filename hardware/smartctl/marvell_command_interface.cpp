// marvell_command_interface: ATA commands through the Marvell SoC driver's
// SCSI_IOCTL_SEND_COMMAND record.
#include <scsi/scsi_ioctl.h>

#include <cerrno>

#include "velshw_log.h"
#include "velshw_smart_internal.h"

namespace vs = velshw::smart;

extern "C" int marvell_command_interface(int fd, SMART_COMMAND command, char *data) {
    if (!vs::MarvellInterfaceCarries(command))
        return -1;
    if (command == SMART_CMD_PROBE) {
        if (vs::DeviceIoctl(fd, SCSI_IOCTL_SEND_COMMAND, nullptr) == 0 || errno == EINVAL)
            return 0;
        VELSHW_LOG_ERR("marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n");
        return -1;
    }
    vs::AtaCommand cmd;
    if (data == nullptr || !vs::AtaCommandBuild(command, data, &cmd))
        return -1;
    vs::MarvellRecord rec;
    vs::MarvellRecordBuild(cmd, &rec);
    if (vs::DeviceIoctl(fd, SCSI_IOCTL_SEND_COMMAND, &rec) != 0) {
        VELSHW_LOG_ERR("marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n");
        return -1;
    }
    vs::MarvellAnswerCopy(cmd, rec, data);
    return 0;
}
