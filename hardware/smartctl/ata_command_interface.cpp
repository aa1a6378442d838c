// ata_command_interface: ATA commands through the kernel's HDIO_DRIVE_CMD.
#include <linux/hdreg.h>

#include <cerrno>
#include <cstring>

#include <vlibc/error.h>

#include "velshw_smart_internal.h"

namespace vs = velshw::smart;

namespace {

constexpr int kErrDriveCmd = 0x6C00;

// A packet device answers IDENTIFY PACKET instead of IDENTIFY, and the other way round.
bool IsPacketDevice(int fd) {
    uint16_t id[256] = {};
    if (vs::DeviceIoctl(fd, HDIO_GET_IDENTITY, id) != 0)
        return false;
    return (id[0] & 0x8000) != 0;
}

} // namespace

extern "C" int ata_command_interface(int fd, SMART_COMMAND command, char *data) {
    if (!vs::AtaInterfaceCarries(command))
        return -1;
    if (command == SMART_CMD_PROBE) {
        if (vs::DeviceIoctl(fd, HDIO_DRIVE_CMD, nullptr) == 0 || errno == EINVAL)
            return 0;
        return VLIBC_ERR_FAIL(kErrDriveCmd);
    }
    if (data == nullptr)
        return -1;
    if ((command == SMART_CMD_IDENTIFY || command == SMART_CMD_PIDENTIFY) && IsPacketDevice(fd))
        command = command == SMART_CMD_IDENTIFY ? SMART_CMD_PIDENTIFY : SMART_CMD_IDENTIFY;
    vs::AtaCommand cmd;
    if (!vs::AtaCommandBuild(command, data, &cmd))
        return -1;
    uint8_t buf[vs::kDriveCmdSize];
    vs::DriveCmdBuild(cmd, buf);
    if (vs::DeviceIoctl(fd, HDIO_DRIVE_CMD, buf) != 0)
        return VLIBC_ERR_FAIL(kErrDriveCmd);
    vs::DriveCmdAnswerCopy(cmd, buf, data);
    return 0;
}
