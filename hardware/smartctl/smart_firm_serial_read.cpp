// DoSmartFirmAndSerialRead and its two forms: firmware revision and serial number of a disk,
// from the SCSI pages of a SAS disk or the identify data of any other.
#include <velshw/disk.h>
#include <velshw/smart.h>
#include <vlibc/cred.hpp>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "velshw_log.h"
#include "velshw_smart_internal.h"

namespace vs = velshw::smart;

namespace {

int ScsiSmartFirmAndSerialRead(int fd, char *szFirm, int cbFirm, char *szSerial, int cbSerial) {
    uint8_t page[SMART_SECTOR_SIZE] = {};
    if (sas_command_interface(fd, SCSI_CMD_INQUIRY_SERIAL, reinterpret_cast<char *>(page)) != 0) {
        VELSHW_LOG_ERR("sas_command_interface get temp failed.");
        return -1;
    }
    // The page's own length and the caller's buffer bound the copy.
    vs::ScsiSerialPageParse(page, 252, szSerial, static_cast<size_t>(cbSerial));
    memset(page, 0, sizeof(page));
    if (sas_command_interface(fd, SCSI_CMD_INQUIRY, reinterpret_cast<char *>(page)) != 0) {
        VELSHW_LOG_ERR("sas_command_interface get temp failed.");
        return -1;
    }
    vs::ScsiInquiryFirmParse(page, 36, szFirm, static_cast<size_t>(cbFirm));
    return 0;
}

int AtaIdentifyFirmSerialRead(int fd, SMART_COMMAND_INTERFACE iface, char *szFirm, int cbFirm,
                              char *szSerial, int cbSerial) {
    uint8_t sector[SMART_SECTOR_SIZE] = {};
    char *data = reinterpret_cast<char *>(sector);
    if (iface(fd, SMART_CMD_IDENTIFY, data) != 0 && iface(fd, SMART_CMD_PIDENTIFY, data) != 0)
        return -1;
    if (!vs::AtaIdentifyCheck(sector)) {
        syslog(LOG_ERR, "Read identify failed\n");
        return -1;
    }
    vs::AtaIdentifyFirmSerialParse(sector, szFirm, static_cast<size_t>(cbFirm), szSerial,
                                   static_cast<size_t>(cbSerial));
    return 0;
}

} // namespace

extern "C" int DoSmartFirmAndSerialRead(const char *szDevPath, char *szFirm, int cbFirm,
                                        char *szSerial, int cbSerial, int blRaw) {
    vlibc::RootSection root;
    if (szDevPath == nullptr || szFirm == nullptr || szSerial == nullptr || cbFirm < 8 ||
        cbSerial < 20) {
        VELSHW_LOG_FUNC("bad parameter");
        return -1;
    }
    szFirm[0] = '\0';
    szSerial[0] = '\0';
    vlibc::UniqueFd fd(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        VELSHW_LOG_FUNC("open device %s fail", szDevPath);
        return -1;
    }
    SMART_COMMAND_INTERFACE iface = VELSSmartCommandInterfaceGet(szDevPath);
    if (iface == sas_command_interface) {
        if (ScsiSmartFirmAndSerialRead(fd.get(), szFirm, cbFirm, szSerial, cbSerial) != 0) {
            VELSHW_LOG_FUNC("ScsiSmartFirmAndSerialRead fail");
            return -1;
        }
    } else if (AtaIdentifyFirmSerialRead(fd.get(), iface, szFirm, cbFirm, szSerial, cbSerial) !=
               0) {
        VELSHW_LOG_FUNC("AtaSmartFirmAndSerialRead fail");
        return -1;
    }
    vs::SerialNormalize(szSerial);
    if (!blRaw && strlen(szSerial) >= 4 && szSerial[3] == '0' &&
        VELSDiskIsMaskSerial(szDevPath) == 1 && VELSDiskIsSSD(szDevPath) == 0 &&
        VELSDiskIsVels(szDevPath) == 1)
        szSerial[3] = '1';
    return 0;
}

extern "C" int VELSDiskFirmSerialRead(const char *szDevPath, char *szFirm, int cbFirm,
                                      char *szSerial, int cbSerial) {
    return DoSmartFirmAndSerialRead(szDevPath, szFirm, cbFirm, szSerial, cbSerial, 1);
}

extern "C" int VELSDiskSerialRead(const char *szDevPath, char *szSerial, int cbSerial) {
    char firm[32];
    return DoSmartFirmAndSerialRead(szDevPath, firm, sizeof(firm), szSerial, cbSerial, 0);
}
