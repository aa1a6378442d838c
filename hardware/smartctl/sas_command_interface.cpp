// sas_command_interface: SCSI commands through SG_IO.
#include <scsi/sg.h>

#include <cstring>

#include "velshw_log.h"
#include "velshw_smart_internal.h"

namespace vs = velshw::smart;

extern "C" int sas_command_interface(int fd, SMART_COMMAND command, char *data) {
    vs::ScsiCommand cmd;
    if (!vs::SasCommandBuild(command, data, &cmd)) {
        VELSHW_LOG_ERR("sas_command_interface unknown command:%d", command);
        return -1;
    }
    if (data == nullptr && (cmd.length != 0 || cmd.statusIsAnswer))
        return -1;
    if (cmd.direction == SG_DXFER_FROM_DEV)
        memset(data, 0, cmd.length);
    uint8_t sense[32] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = sizeof(cmd.cdb);
    io.cmdp = cmd.cdb;
    io.mx_sb_len = sizeof(sense);
    io.sbp = sense;
    io.timeout = 30000;
    io.dxfer_direction = cmd.direction;
    io.dxferp = cmd.length != 0 ? data : nullptr;
    io.dxfer_len = cmd.length;
    if (vs::DeviceIoctl(fd, SG_IO, &io) != 0) {
        VELSHW_LOG_ERR("ioctl SG_IO failed. command:%d", command);
        return -1;
    }
    if (cmd.statusIsAnswer) {
        data[0] = static_cast<char>(io.status);
        return io.host_status == 0 ? 0 : -1;
    }
    vs::SgResult r{io.status, io.host_status, io.driver_status, sense, io.sb_len_wr};
    // A command the device refused must not pass for an answer of zeros.
    if (!vs::SgResultOk(r, false)) {
        VELSHW_LOG_ERR("sas command %d refused, status 0x%x host 0x%x driver 0x%x", command,
                       io.status, io.host_status, io.driver_status);
        return -1;
    }
    return 0;
}
