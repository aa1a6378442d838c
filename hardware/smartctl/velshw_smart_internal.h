// Drive commands as pure functions: each interface builds its request from the command number,
// makes one system call, and reads the answer; the building and the reading live here so that
// they are tested on real-format sectors without a device.
#pragma once

#include <velshw/smart.h>

#include <cstddef>
#include <cstdint>

namespace velshw::smart {

// The four ATA registers of the ATA and Marvell interfaces, in the order they are sent.
struct AtaRegs {
    uint8_t command;
    uint8_t sectorNumber;
    uint8_t feature;
    uint8_t sectorCount;
};

// How much data a command moves.
enum class Data { None, In512, PowerMode, Out24, StatusByte, In36, In252 };

struct AtaCommand {
    AtaRegs regs;
    Data data;
};

// The ATA form of a command (for the ATA, SAT and Marvell interfaces). The IDLE timer comes
// from pData[0]. False for a command that has no ATA form (the SCSI ones, the probe).
bool AtaCommandBuild(SMART_COMMAND command, const char *pData, AtaCommand *out);

// Which commands each ATA-side interface carries.
bool AtaInterfaceCarries(SMART_COMMAND command);
bool SatInterfaceCarries(SMART_COMMAND command);
bool MarvellInterfaceCarries(SMART_COMMAND command);

// ATA PASS-THROUGH(16) for the SAT interface.
void SatCdbBuild(const AtaCommand &cmd, uint8_t cdb[16]);

// The ATA interface's HDIO_DRIVE_CMD buffer: four registers, then the data.
inline constexpr size_t kDriveCmdSize = 4 + SMART_SECTOR_SIZE;
void DriveCmdBuild(const AtaCommand &cmd, uint8_t buf[kDriveCmdSize]);
// The answer: the data sector, or the power mode (returned in the sector-count place, the
// third register byte, as the kernel gives it back).
void DriveCmdAnswerCopy(const AtaCommand &cmd, const uint8_t buf[kDriveCmdSize], char *pData);

// The Marvell driver's SCSI_IOCTL_SEND_COMMAND record.
inline constexpr size_t kMarvellDataSize = 540;
struct MarvellRecord {
    uint32_t inlen;
    uint32_t outlen;
    uint8_t data[kMarvellDataSize];
};
static_assert(sizeof(MarvellRecord) == 548, "MarvellRecord layout");
static_assert(offsetof(MarvellRecord, data) == 8, "MarvellRecord data");
inline constexpr size_t kMarvellRegsAt = 6;
void MarvellRecordBuild(const AtaCommand &cmd, MarvellRecord *rec);
void MarvellAnswerCopy(const AtaCommand &cmd, const MarvellRecord &rec, char *pData);

// A SCSI command of the SAS interface: always a 10-byte block (shorter ones padded).
struct ScsiCommand {
    uint8_t cdb[10];
    int direction; // SG_DXFER_NONE, SG_DXFER_FROM_DEV or SG_DXFER_TO_DEV
    unsigned length;
    bool statusIsAnswer; // TEST UNIT READY: the status byte is the answer
};
// False for a command the SAS interface does not carry. MODE SELECT data and the START STOP
// bit come from pData.
bool SasCommandBuild(SMART_COMMAND command, const char *pData, ScsiCommand *out);

// What the kernel reported for one SG_IO request.
struct SgResult {
    uint8_t status; // SAM status byte
    uint16_t hostStatus;
    uint16_t driverStatus;
    const uint8_t *sense;
    size_t senseLen; // bytes written
};
// The sense key of a sense buffer, or -1 when none can be read.
int SenseKey(const uint8_t *sense, size_t len);
// The ATA status return descriptor of descriptor-format sense (14 bytes), or null.
const uint8_t *SenseAtaDescriptor(const uint8_t *sense, size_t len);
// True when the device took the command: no host or driver error, and GOOD status or a check
// condition that carries no error (no sense, recovered error, or a pass-through answer whose
// ATA status has no error bit when one was asked for with checkCondition).
bool SgResultOk(const SgResult &r, bool checkCondition);
// The CHECK POWER MODE answer: sense byte 13 (the returned sector count), when sense came.
bool SatPowerModeFromSense(const uint8_t *sense, size_t len, uint8_t *mode);

// Identify data.
// True when the sector may be used: without the 0xA5 signature in byte 510 it is taken as it
// is; with it, the 8-bit sum of all 512 bytes must be 0.
bool AtaIdentifyCheck(const uint8_t sector[SMART_SECTOR_SIZE]);
// len bytes (even, at most 64) of the identify text at src, each word's two bytes swapped and
// blanks trimmed at both ends, into dst (cut to size - 1).
void AtaIdentifyStringCopy(char *dst, size_t size, const uint8_t *src, size_t len);
// Serial (words 10-19) and firmware (words 23-26) of a checked sector.
void AtaIdentifyFirmSerialParse(const uint8_t sector[SMART_SECTOR_SIZE], char *firm, size_t cbFirm,
                                char *serial, size_t cbSerial);
// The unit serial number page: the text from byte 4, of the length in byte 3, bounded by the
// answer (len bytes) and the buffer. False for an answer that is not page 0x80.
bool ScsiSerialPageParse(const uint8_t *page, size_t len, char *serial, size_t cbSerial);
// The product revision (bytes 32-35 of the standard INQUIRY answer, at most 4 characters).
void ScsiInquiryFirmParse(const uint8_t *inquiry, size_t len, char *firm, size_t cbFirm);
// Blanks trimmed and inner blanks replaced by '_'.
void SerialNormalize(char *serial);

// SMART sectors: the 8-bit sum of the 512 bytes is 0.
bool SmartChecksumOk(const void *sector);
// The slot of an attribute id, or null.
const ATA_SMART_ATTRIBUTE *SmartAttrFind(const ATA_SMART_VALUES *values, uint8_t id);

// LOG SENSE: the value bytes of a parameter of a log page answer (header 4 bytes, parameters
// of code(2) control(1) length(1) value), bounded by the page length and len. Null when the
// page is not pageCode or holds no such parameter.
const uint8_t *LogSenseParamFind(const uint8_t *page, size_t len, uint8_t pageCode,
                                 uint16_t paramCode, size_t *valueLen);

// The one system call of every interface.
int DeviceIoctl(int fd, unsigned long request, void *arg);

} // namespace velshw::smart
