// sat_command_interface: ATA commands through the kernel's SCSI-to-ATA translation (SG_IO with
// ATA PASS-THROUGH(16)).
#include <scsi/sg.h>

#include <cstring>

#include "velshw_log.h"
#include "velshw_smart_internal.h"

namespace vs = velshw::smart;

extern "C" int sat_command_interface(int fd, SMART_COMMAND command, char *data) {
    if (command == SMART_CMD_PROBE)
        return 0;
    vs::AtaCommand cmd;
    if (!vs::SatInterfaceCarries(command) || !vs::AtaCommandBuild(command, data, &cmd)) {
        VELSHW_LOG_ERR("unknown command:%d \n", command);
        return -1;
    }
    if (data == nullptr)
        return -1;
    uint8_t cdb[16];
    vs::SatCdbBuild(cmd, cdb);
    uint8_t sense[32] = {};
    bool dataIn = cmd.data == vs::Data::In512;
    if (dataIn)
        memset(data, 0, SMART_SECTOR_SIZE);
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = sizeof(cdb);
    io.cmdp = cdb;
    io.mx_sb_len = sizeof(sense);
    io.sbp = sense;
    io.timeout = 20000;
    io.dxfer_direction = dataIn ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
    io.dxferp = dataIn ? data : nullptr;
    io.dxfer_len = dataIn ? SMART_SECTOR_SIZE : 0;
    if (vs::DeviceIoctl(fd, SG_IO, &io) != 0) {
        VELSHW_LOG_ERR("sat ioctl HDIO_DRIVE_CMD error \n");
        return -1;
    }
    bool checkCondition = cmd.data == vs::Data::PowerMode;
    vs::SgResult r{io.status, io.host_status, io.driver_status, sense, io.sb_len_wr};
    // A command the device refused must not pass for an answer of zeros.
    if (!vs::SgResultOk(r, checkCondition)) {
        if (dataIn)
            memset(data, 0, SMART_SECTOR_SIZE);
        VELSHW_LOG_ERR("sat command %d refused, status 0x%x host 0x%x driver 0x%x", command,
                       io.status, io.host_status, io.driver_status);
        return -1;
    }
    uint8_t mode;
    if (checkCondition && vs::SatPowerModeFromSense(sense, io.sb_len_wr, &mode))
        data[0] = static_cast<char>(mode);
    return 0;
}
