// The requests of the drive command interfaces, built from a command number.
#include <scsi/sg.h>

#include <cstring>

#include "velshw_smart_internal.h"

namespace velshw::smart {

namespace {

constexpr uint8_t kAtaSmart = 0xB0;
constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;

} // namespace

bool AtaCommandBuild(SMART_COMMAND command, const char *pData, AtaCommand *out) {
    AtaCommand c{};
    switch (command) {
    case SMART_CMD_ENABLE:
        c = {{kAtaSmart, 1, 0xD8, 0}, Data::None};
        break;
    case SMART_CMD_READ_VALUES:
        c = {{kAtaSmart, 0, 0xD0, 1}, Data::In512};
        break;
    case SMART_CMD_READ_THRESHOLDS:
        c = {{kAtaSmart, 1, 0xD1, 1}, Data::In512};
        break;
    case SMART_CMD_READ_LOG_SELFTEST:
        c = {{kAtaSmart, 6, 0xD5, 1}, Data::In512};
        break;
    case SMART_CMD_READ_LOG_DIRECTORY:
        c = {{kAtaSmart, 0, 0xD5, 1}, Data::In512};
        break;
    case SMART_CMD_CHECK_POWER_MODE:
        c = {{0xE5, 0, 0, 0}, Data::PowerMode};
        break;
    case SMART_CMD_IDLE:
        c = {{0xE3, 0, 0, static_cast<uint8_t>(pData != nullptr ? pData[0] : 0)}, Data::None};
        break;
    case SMART_CMD_STANDBY_IMMEDIATE:
        c = {{0xE0, 0, 0, 0}, Data::None};
        break;
    case SMART_CMD_IDENTIFY:
        c = {{0xEC, 0, 0, 1}, Data::In512};
        break;
    case SMART_CMD_PIDENTIFY:
        c = {{0xA1, 0, 0, 1}, Data::In512};
        break;
    default:
        return false;
    }
    *out = c;
    return true;
}

bool AtaInterfaceCarries(SMART_COMMAND command) {
    return (command >= SMART_CMD_ENABLE && command <= SMART_CMD_PROBE &&
            command != SMART_CMD_IDLE) ||
           command == SMART_CMD_READ_LOG_DIRECTORY;
}

bool SatInterfaceCarries(SMART_COMMAND command) {
    return AtaInterfaceCarries(command);
}

bool MarvellInterfaceCarries(SMART_COMMAND command) {
    return command >= SMART_CMD_ENABLE && command <= SMART_CMD_PROBE;
}

void SatCdbBuild(const AtaCommand &cmd, uint8_t cdb[16]) {
    memset(cdb, 0, 16);
    bool dataIn = cmd.data == Data::In512;
    cdb[0] = 0x85;
    cdb[1] = static_cast<uint8_t>((dataIn ? 4 : 3) << 1);
    if (dataIn)
        cdb[2] = 0x0E; // T_DIR in, BYT_BLOK, length in the sector count
    else if (cmd.data == Data::PowerMode)
        cdb[2] = 0x2C; // CK_COND: the registers come back in the sense data
    else
        cdb[2] = 0x0C;
    cdb[4] = cmd.regs.feature;
    cdb[6] = cmd.regs.sectorCount;
    cdb[8] = cmd.regs.sectorNumber;
    if (cmd.regs.command == kAtaSmart) {
        cdb[10] = kSmartLbaMid;
        cdb[12] = kSmartLbaHigh;
    }
    cdb[14] = cmd.regs.command;
}

void DriveCmdBuild(const AtaCommand &cmd, uint8_t buf[kDriveCmdSize]) {
    memset(buf, 0, kDriveCmdSize);
    buf[0] = cmd.regs.command;
    buf[1] = cmd.regs.sectorNumber;
    buf[2] = cmd.regs.feature;
    buf[3] = cmd.regs.sectorCount;
}

void DriveCmdAnswerCopy(const AtaCommand &cmd, const uint8_t buf[kDriveCmdSize], char *pData) {
    if (cmd.data == Data::In512)
        memcpy(pData, buf + 4, SMART_SECTOR_SIZE);
    else if (cmd.data == Data::PowerMode)
        pData[0] = static_cast<char>(buf[2]);
}

void MarvellRecordBuild(const AtaCommand &cmd, MarvellRecord *rec) {
    memset(rec, 0, sizeof(*rec));
    rec->inlen = kMarvellDataSize;
    rec->outlen = kMarvellDataSize;
    rec->data[0] = 0x0C;
    rec->data[4] = 6;
    rec->data[kMarvellRegsAt + 0] = cmd.regs.command;
    rec->data[kMarvellRegsAt + 1] = cmd.regs.sectorNumber;
    rec->data[kMarvellRegsAt + 2] = cmd.regs.feature;
    rec->data[kMarvellRegsAt + 3] = cmd.regs.sectorCount;
}

void MarvellAnswerCopy(const AtaCommand &cmd, const MarvellRecord &rec, char *pData) {
    if (cmd.data == Data::In512)
        memcpy(pData, rec.data + kMarvellRegsAt, SMART_SECTOR_SIZE);
    else if (cmd.data == Data::PowerMode)
        pData[0] = static_cast<char>(rec.data[kMarvellRegsAt + 3]);
}

bool SasCommandBuild(SMART_COMMAND command, const char *pData, ScsiCommand *out) {
    ScsiCommand c{};
    c.direction = SG_DXFER_NONE;
    auto logSense = [&c](uint8_t page, uint16_t alloc) {
        c.cdb[0] = 0x4D;
        c.cdb[2] = static_cast<uint8_t>(0x40 | page); // page control 1: current cumulative
        c.cdb[7] = static_cast<uint8_t>(alloc >> 8);
        c.cdb[8] = static_cast<uint8_t>(alloc & 0xFF);
        c.direction = SG_DXFER_FROM_DEV;
        c.length = SMART_SECTOR_SIZE;
    };
    auto modeSense = [&c](uint8_t pageField) {
        c.cdb[0] = 0x1A;
        c.cdb[2] = pageField;
        c.cdb[4] = 0x40;
        c.direction = SG_DXFER_FROM_DEV;
        c.length = SMART_SECTOR_SIZE;
    };
    switch (command) {
    case SCSI_CMD_INQUIRY:
        c.cdb[0] = 0x12;
        c.cdb[4] = 36;
        c.direction = SG_DXFER_FROM_DEV;
        c.length = 36;
        break;
    case SCSI_CMD_INQUIRY_SERIAL:
        c.cdb[0] = 0x12;
        c.cdb[1] = 0x01; // EVPD
        c.cdb[2] = 0x80;
        c.cdb[4] = 252;
        c.direction = SG_DXFER_FROM_DEV;
        c.length = 252;
        break;
    case SCSI_CMD_LOG_SENSE_ERR_READ:
        logSense(0x03, 0x40);
        break;
    case SCSI_CMD_LOG_SENSE_ERR_WRITE:
        logSense(0x02, 0x38);
        break;
    case SCSI_CMD_LOG_SENSE_ERR_VERIFY:
        logSense(0x05, 0x40);
        break;
    case SCSI_CMD_LOG_SENSE_TEMPERATURE:
        logSense(0x0D, 0x10);
        break;
    case SCSI_CMD_LOG_SENSE_BACKGROUND:
        logSense(0x15, 0x14);
        break;
    case SCSI_CMD_LOG_SENSE_SELFTEST:
        logSense(0x10, 0x194);
        break;
    case SCSI_CMD_MODE_SELECT:
        c.cdb[0] = 0x15;
        c.cdb[1] = 0x11; // page format, save pages
        c.cdb[4] = 24;
        c.direction = SG_DXFER_TO_DEV;
        c.length = 24;
        break;
    case SCSI_CMD_MODE_SENSE_POWER:
        modeSense(0x1C);
        break;
    case SCSI_CMD_MODE_SENSE_POWER_CHANGEABLE:
        modeSense(0x40 | 0x1C);
        break;
    case SCSI_CMD_MODE_SENSE_CONTROL:
        modeSense(0x0A);
        break;
    case SCSI_CMD_REQUEST_SENSE:
        c.cdb[0] = 0x03;
        c.cdb[4] = 0x12;
        c.direction = SG_DXFER_FROM_DEV;
        c.length = SMART_SECTOR_SIZE;
        break;
    case SCSI_CMD_START_STOP_UNIT:
        c.cdb[0] = 0x1B;
        c.cdb[4] = static_cast<uint8_t>(pData != nullptr ? (pData[0] & 0x01) : 0);
        break;
    case SCSI_CMD_SYNCHRONIZE_CACHE:
        c.cdb[0] = 0x35;
        break;
    case SCSI_CMD_TEST_UNIT_READY:
        c.cdb[0] = 0x00;
        c.statusIsAnswer = true;
        break;
    default:
        return false;
    }
    *out = c;
    return true;
}

} // namespace velshw::smart
