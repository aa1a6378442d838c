// Drive commands: requests built per command and interface, answers read from sectors in the
// format drives send them.
#include "hardware/smart_sectors.h"

#include <velshw/smart.h>

#include <gtest/gtest.h>
#include <scsi/sg.h>

#include <cstring>
#include <string>
#include <vector>

#include "smartctl/velshw_smart_internal.h"

namespace vs = velshw::smart;
namespace vt = vels::test;

namespace {

// Which interface carries which command: the interfaces' own table.
TEST(SmartInterfaceCarries, CommandByInterface) {
    struct Case {
        SMART_COMMAND command;
        bool ata, sat, marvell;
    } cases[] = {
        {SMART_CMD_ENABLE, true, true, true},
        {SMART_CMD_READ_VALUES, true, true, true},
        {SMART_CMD_READ_THRESHOLDS, true, true, true},
        {SMART_CMD_READ_LOG_SELFTEST, true, true, true},
        {SMART_CMD_CHECK_POWER_MODE, true, true, true},
        {SMART_CMD_IDLE, false, false, true},
        {SMART_CMD_STANDBY_IMMEDIATE, true, true, true},
        {SMART_CMD_IDENTIFY, true, true, true},
        {SMART_CMD_PIDENTIFY, true, true, true},
        {SMART_CMD_PROBE, true, true, true},
        {SCSI_CMD_INQUIRY, false, false, false},
        {SCSI_CMD_TEST_UNIT_READY, false, false, false},
        {SMART_CMD_READ_LOG_DIRECTORY, true, true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vs::AtaInterfaceCarries(c.command), c.ata) << c.command;
        EXPECT_EQ(vs::SatInterfaceCarries(c.command), c.sat) << c.command;
        EXPECT_EQ(vs::MarvellInterfaceCarries(c.command), c.marvell) << c.command;
        vs::ScsiCommand scsi;
        EXPECT_EQ(vs::SasCommandBuild(c.command, "\0", &scsi),
                  c.command >= SCSI_CMD_INQUIRY && c.command <= SCSI_CMD_TEST_UNIT_READY)
            << c.command;
    }
}

TEST(AtaCommandBuild, RegistersOfEachCommand) {
    struct Case {
        SMART_COMMAND command;
        uint8_t cmd, sectorNumber, feature, sectorCount;
        vs::Data data;
    } cases[] = {
        {SMART_CMD_ENABLE, 0xB0, 1, 0xD8, 0, vs::Data::None},
        {SMART_CMD_READ_VALUES, 0xB0, 0, 0xD0, 1, vs::Data::In512},
        {SMART_CMD_READ_THRESHOLDS, 0xB0, 1, 0xD1, 1, vs::Data::In512},
        {SMART_CMD_READ_LOG_SELFTEST, 0xB0, 6, 0xD5, 1, vs::Data::In512},
        {SMART_CMD_READ_LOG_DIRECTORY, 0xB0, 0, 0xD5, 1, vs::Data::In512},
        {SMART_CMD_CHECK_POWER_MODE, 0xE5, 0, 0, 0, vs::Data::PowerMode},
        {SMART_CMD_IDLE, 0xE3, 0, 0, 0x7F, vs::Data::None},
        {SMART_CMD_STANDBY_IMMEDIATE, 0xE0, 0, 0, 0, vs::Data::None},
        {SMART_CMD_IDENTIFY, 0xEC, 0, 0, 1, vs::Data::In512},
        {SMART_CMD_PIDENTIFY, 0xA1, 0, 0, 1, vs::Data::In512},
    };
    const char timer[1] = {0x7F};
    for (const auto &c : cases) {
        vs::AtaCommand a;
        ASSERT_TRUE(vs::AtaCommandBuild(c.command, timer, &a)) << c.command;
        EXPECT_EQ(a.regs.command, c.cmd) << c.command;
        EXPECT_EQ(a.regs.sectorNumber, c.sectorNumber) << c.command;
        EXPECT_EQ(a.regs.feature, c.feature) << c.command;
        EXPECT_EQ(a.regs.sectorCount, c.sectorCount) << c.command;
        EXPECT_EQ(a.data, c.data) << c.command;
    }
    vs::AtaCommand a;
    EXPECT_FALSE(vs::AtaCommandBuild(SMART_CMD_PROBE, nullptr, &a));
    EXPECT_FALSE(vs::AtaCommandBuild(SCSI_CMD_INQUIRY, nullptr, &a));
}

TEST(SatCdbBuild, AtaPassThrough16) {
    struct Case {
        SMART_COMMAND command;
        std::vector<uint8_t> cdb;
    } cases[] = {
        {SMART_CMD_READ_VALUES,
         {0x85, 0x08, 0x0E, 0, 0xD0, 0, 0x01, 0, 0x00, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0}},
        {SMART_CMD_READ_THRESHOLDS,
         {0x85, 0x08, 0x0E, 0, 0xD1, 0, 0x01, 0, 0x01, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0}},
        {SMART_CMD_ENABLE,
         {0x85, 0x06, 0x0C, 0, 0xD8, 0, 0x00, 0, 0x01, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0}},
        {SMART_CMD_IDENTIFY, {0x85, 0x08, 0x0E, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0}},
        {SMART_CMD_CHECK_POWER_MODE, {0x85, 0x06, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE5, 0}},
    };
    for (const auto &c : cases) {
        vs::AtaCommand a;
        ASSERT_TRUE(vs::AtaCommandBuild(c.command, nullptr, &a));
        uint8_t cdb[16];
        vs::SatCdbBuild(a, cdb);
        EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + 16), c.cdb) << c.command;
    }
}

TEST(DriveCmdBuild, RegistersThenDataAndThePowerModeByte) {
    vs::AtaCommand a;
    ASSERT_TRUE(vs::AtaCommandBuild(SMART_CMD_READ_LOG_SELFTEST, nullptr, &a));
    uint8_t buf[vs::kDriveCmdSize];
    vs::DriveCmdBuild(a, buf);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{0xB0, 6, 0xD5, 1}));
    for (size_t i = 4; i < sizeof(buf); i++)
        buf[i] = static_cast<uint8_t>(i);
    char out[512] = {};
    vs::DriveCmdAnswerCopy(a, buf, out);
    EXPECT_EQ(memcmp(out, buf + 4, 512), 0);

    ASSERT_TRUE(vs::AtaCommandBuild(SMART_CMD_CHECK_POWER_MODE, nullptr, &a));
    vs::DriveCmdBuild(a, buf);
    buf[2] = 0xFF; // the kernel returns the sector count in place of the feature
    out[0] = 0;
    vs::DriveCmdAnswerCopy(a, buf, out);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xFF);
}

TEST(MarvellRecordBuild, RecordLayout) {
    vs::AtaCommand a;
    ASSERT_TRUE(vs::AtaCommandBuild(SMART_CMD_IDENTIFY, nullptr, &a));
    vs::MarvellRecord rec;
    vs::MarvellRecordBuild(a, &rec);
    EXPECT_EQ(rec.inlen, 540u);
    EXPECT_EQ(rec.outlen, 540u);
    EXPECT_EQ(rec.data[0], 0x0C);
    EXPECT_EQ(rec.data[4], 6);
    EXPECT_EQ(std::vector<uint8_t>(rec.data + 6, rec.data + 10),
              (std::vector<uint8_t>{0xEC, 0, 0, 1}));
    vt::Sector id = vt::IdentifySector("S1", "F1", "M1");
    memcpy(rec.data + 6, id.data(), 512);
    char out[512];
    vs::MarvellAnswerCopy(a, rec, out);
    EXPECT_EQ(memcmp(out, id.data(), 512), 0);
}

TEST(SasCommandBuild, CommandBlocksAndTransfers) {
    struct Case {
        SMART_COMMAND command;
        std::vector<uint8_t> cdb;
        int direction;
        unsigned length;
    } cases[] = {
        {SCSI_CMD_INQUIRY, {0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0}, SG_DXFER_FROM_DEV, 36},
        {SCSI_CMD_INQUIRY_SERIAL, {0x12, 1, 0x80, 0, 252, 0, 0, 0, 0, 0}, SG_DXFER_FROM_DEV, 252},
        {SCSI_CMD_LOG_SENSE_ERR_READ,
         {0x4D, 0, 0x43, 0, 0, 0, 0, 0, 0x40, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_LOG_SENSE_ERR_WRITE,
         {0x4D, 0, 0x42, 0, 0, 0, 0, 0, 0x38, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_LOG_SENSE_ERR_VERIFY,
         {0x4D, 0, 0x45, 0, 0, 0, 0, 0, 0x40, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_LOG_SENSE_TEMPERATURE,
         {0x4D, 0, 0x4D, 0, 0, 0, 0, 0, 0x10, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_LOG_SENSE_BACKGROUND,
         {0x4D, 0, 0x55, 0, 0, 0, 0, 0, 0x14, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_LOG_SENSE_SELFTEST,
         {0x4D, 0, 0x50, 0, 0, 0, 0, 0x01, 0x94, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_MODE_SELECT, {0x15, 0x11, 0, 0, 24, 0, 0, 0, 0, 0}, SG_DXFER_TO_DEV, 24},
        {SCSI_CMD_MODE_SENSE_POWER,
         {0x1A, 0, 0x1C, 0, 0x40, 0, 0, 0, 0, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_MODE_SENSE_POWER_CHANGEABLE,
         {0x1A, 0, 0x5C, 0, 0x40, 0, 0, 0, 0, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_MODE_SENSE_CONTROL,
         {0x1A, 0, 0x0A, 0, 0x40, 0, 0, 0, 0, 0},
         SG_DXFER_FROM_DEV,
         512},
        {SCSI_CMD_REQUEST_SENSE, {0x03, 0, 0, 0, 0x12, 0, 0, 0, 0, 0}, SG_DXFER_FROM_DEV, 512},
        {SCSI_CMD_START_STOP_UNIT, {0x1B, 0, 0, 0, 0x01, 0, 0, 0, 0, 0}, SG_DXFER_NONE, 0},
        {SCSI_CMD_SYNCHRONIZE_CACHE, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SG_DXFER_NONE, 0},
        {SCSI_CMD_TEST_UNIT_READY, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SG_DXFER_NONE, 0},
    };
    const char start[1] = {0x03}; // only the start bit is taken
    for (const auto &c : cases) {
        vs::ScsiCommand s;
        ASSERT_TRUE(vs::SasCommandBuild(c.command, start, &s)) << c.command;
        EXPECT_EQ(std::vector<uint8_t>(s.cdb, s.cdb + 10), c.cdb) << c.command;
        EXPECT_EQ(s.direction, c.direction) << c.command;
        EXPECT_EQ(s.length, c.length) << c.command;
        EXPECT_EQ(s.statusIsAnswer, c.command == SCSI_CMD_TEST_UNIT_READY) << c.command;
    }
}

// A command the device refuses is a failure, whatever the data buffer holds.
TEST(SgResultOk, DeviceVerdicts) {
    const auto ckGood = vt::AtaReturnSense(0x01, 0x00, 0xFF, 0x50);
    const auto ckAborted = vt::AtaReturnSense(0x0B, 0x04, 0x00, 0x51);
    const auto illegal = vt::FixedSense(0x05, 0x20, 0x00);
    const auto recovered = vt::FixedSense(0x01, 0x00, 0x00);
    struct Case {
        const char *what;
        vs::SgResult r;
        bool checkCondition;
        bool ok;
    } cases[] = {
        {"good", {0, 0, 0, nullptr, 0}, false, true},
        {"illegal request", {2, 0, 0x08, illegal.data(), illegal.size()}, false, false},
        {"recovered error", {2, 0, 0x08, recovered.data(), recovered.size()}, false, true},
        {"ATA aborted", {2, 0, 0x08, ckAborted.data(), ckAborted.size()}, false, false},
        {"ATA aborted, registers asked",
         {2, 0, 0x08, ckAborted.data(), ckAborted.size()},
         true,
         false},
        {"registers asked and returned", {2, 0, 0x08, ckGood.data(), ckGood.size()}, true, true},
        {"check condition without sense", {2, 0, 0, nullptr, 0}, false, false},
        {"busy", {8, 0, 0, nullptr, 0}, false, false},
        {"host error", {0, 0x07, 0, nullptr, 0}, false, false},
        {"driver time-out", {0, 0, 0x06, nullptr, 0}, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vs::SgResultOk(c.r, c.checkCondition), c.ok) << c.what;
}

TEST(SatPowerModeFromSense, SenseByte13IsTheSectorCount) {
    const auto sense = vt::AtaReturnSense(0x01, 0, 0x80, 0x50);
    uint8_t mode = 0;
    ASSERT_TRUE(vs::SatPowerModeFromSense(sense.data(), sense.size(), &mode));
    EXPECT_EQ(mode, 0x80);
    EXPECT_FALSE(vs::SatPowerModeFromSense(sense.data(), 13, &mode));
}

TEST(AtaIdentifyCheck, SignatureAndChecksum) {
    vt::Sector good = vt::IdentifySector("WD-WCC4E1234567", "80.00A80", "WDC WD40EFRX-68N32N0");
    EXPECT_TRUE(vs::AtaIdentifyCheck(good.data()));
    vt::Sector bad = good;
    bad[100] ^= 0x01;
    EXPECT_FALSE(vs::AtaIdentifyCheck(bad.data()));
    // Without the signature the sector is taken as it is.
    vt::Sector unsigned_ = vt::IdentifySector("X", "Y", "Z", false);
    unsigned_[511] = 0x33;
    EXPECT_TRUE(vs::AtaIdentifyCheck(unsigned_.data()));
}

TEST(AtaIdentifyFirmSerialParse, WordsSwappedAndTrimmed) {
    struct Case {
        std::string serial, firmware;
        size_t cbFirm, cbSerial;
        const char *wantSerial, *wantFirm;
    } cases[] = {
        {"QM00001", "2.5+", 32, 32, "QM00001", "2.5+"},
        {"  WD-WCC4E1234567", "80.00A80", 32, 32, "WD-WCC4E1234567", "80.00A80"},
        {"AB 12 C", "FW1", 32, 32, "AB 12 C", "FW1"},
        // The caller's buffers bound the copies.
        {"S3Z9NB0K123456", "1B6Q", 4, 8, "S3Z9NB0", "1B6"},
    };
    for (const auto &c : cases) {
        vt::Sector s = vt::IdentifySector(c.serial, c.firmware, "Model");
        std::vector<char> firm(c.cbFirm, 'x'), serial(c.cbSerial, 'x');
        vs::AtaIdentifyFirmSerialParse(s.data(), firm.data(), firm.size(), serial.data(),
                                       serial.size());
        EXPECT_STREQ(serial.data(), c.wantSerial) << c.serial;
        EXPECT_STREQ(firm.data(), c.wantFirm) << c.serial;
    }
}

TEST(AtaIdentifyStringCopy, SixtyFourBytesIntoASmallBuffer) {
    vt::Sector s{};
    vt::IdentifyText(s, 0, std::string(64, 'M'), 64);
    char small[8];
    memset(small, 'x', sizeof(small));
    vs::AtaIdentifyStringCopy(small, sizeof(small), s.data(), 64);
    EXPECT_STREQ(small, "MMMMMMM");
    char big[80];
    vs::AtaIdentifyStringCopy(big, sizeof(big), s.data(), 200); // longer than 64: cut to 64
    EXPECT_EQ(strlen(big), 64u);
}

TEST(SerialNormalize, BlanksTrimmedAndReplaced) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"AB 12 C", "AB_12_C"}, {"  ZA1 ", "ZA1"}, {"", ""}, {"   ", ""}, {"A  B", "A__B"},
    };
    for (const auto &c : cases) {
        char buf[32];
        snprintf(buf, sizeof(buf), "%s", c.in);
        vs::SerialNormalize(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(ScsiSerialPageParse, LengthFromTheDeviceIsBounded) {
    struct Case {
        const char *what;
        std::vector<uint8_t> page;
        size_t len, cbSerial;
        bool ok;
        const char *want;
    } cases[] = {
        {"plain", vt::SerialPage("Z1Z2Z3Z4"), 252, 32, true, "Z1Z2Z3Z4"},
        {"length byte shorter", vt::SerialPage("ABCDEFGH", 4), 252, 32, true, "ABCD"},
        {"length beyond the answer", vt::SerialPage("ABCDEFGH", 250), 12, 32, true, "ABCDEFGH"},
        {"buffer smaller", vt::SerialPage("0123456789ABCDEFGHIJKLMN"), 252, 20, true,
         "0123456789ABCDEFGHI"},
        {"another page", {0x00, 0x83, 0x00, 0x04, 'a', 'b', 'c', 'd'}, 8, 32, false, ""},
        {"cut short", {0x00, 0x80, 0x00}, 3, 32, false, ""},
    };
    for (const auto &c : cases) {
        char serial[64];
        memset(serial, 'x', sizeof(serial));
        EXPECT_EQ(vs::ScsiSerialPageParse(c.page.data(), c.len, serial, c.cbSerial), c.ok)
            << c.what;
        EXPECT_STREQ(serial, c.want) << c.what;
    }
}

TEST(ScsiInquiryFirmParse, ProductRevision) {
    auto inq = vt::InquiryAnswer("QEMU", "QEMU HARDDISK", "2.5+");
    char firm[8];
    vs::ScsiInquiryFirmParse(inq.data(), inq.size(), firm, sizeof(firm));
    EXPECT_STREQ(firm, "2.5+");
    vs::ScsiInquiryFirmParse(inq.data(), 20, firm, sizeof(firm));
    EXPECT_STREQ(firm, "");
}

TEST(LogSenseParamFind, TemperaturePage) {
    auto page = vt::TemperaturePage(36, 60);
    size_t n = 0;
    const uint8_t *v = vs::LogSenseParamFind(page.data(), page.size(), 0x0D, 0, &n);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(v[1], 36);
    EXPECT_EQ(page[9], 36); // the byte the temperature reading takes
    v = vs::LogSenseParamFind(page.data(), page.size(), 0x0D, 1, &n);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[1], 60);
    EXPECT_EQ(vs::LogSenseParamFind(page.data(), page.size(), 0x0D, 2, &n), nullptr);
    EXPECT_EQ(vs::LogSenseParamFind(page.data(), page.size(), 0x03, 0, &n), nullptr);
    // A parameter running past the page is not read.
    page[15 - 2] = 0x40;
    EXPECT_EQ(vs::LogSenseParamFind(page.data(), page.size(), 0x0D, 1, &n), nullptr);
}

TEST(smartctl_attrib_raw_value_parse, TemperaturesTakeTheFirstByte) {
    vt::Sector s = vt::SmartValuesSector({
        {0x01, 0x000F, 100, 100, {0, 0, 0, 0, 0, 0}},
        {0x09, 0x0032, 99, 99, {0x10, 0x27, 0, 0, 0, 0}},
        {0xC2, 0x0022, 64, 50, {0x24, 0x00, 0x12, 0x00, 0x2D, 0x00}},
        {0xBE, 0x0022, 64, 50, {0x20, 0x00, 0x00, 0x00, 0x30, 0x00}},
        {0xF1, 0x0000, 100, 100, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    });
    const auto *values = reinterpret_cast<const ATA_SMART_VALUES *>(s.data());
    EXPECT_TRUE(vs::SmartChecksumOk(values));
    char text[32];
    EXPECT_EQ(smartctl_attrib_raw_value_parse(text, &values->vendorAttributes[1]), 10000);
    EXPECT_STREQ(text, "10000");
    EXPECT_EQ(smartctl_attrib_raw_value_parse(text, &values->vendorAttributes[2]), 36);
    EXPECT_STREQ(text, "36");
    EXPECT_EQ(smartctl_attrib_raw_value_parse(text, &values->vendorAttributes[4]),
              0xFFFFFFFFFFFFLL);
    EXPECT_EQ(smartctl_attrib_raw_value_parse(nullptr, &values->vendorAttributes[0]), -1);
    EXPECT_EQ(smartctl_attrib_raw_value_parse(text, nullptr), -1);
    EXPECT_EQ(SmartTemperatureAttr194Get(values), 36);
    EXPECT_EQ(SmartTemperatureAttr190Get(values), 32);
    EXPECT_EQ(VELSHostIsBigEndian(), 0);
}

TEST(SmartTemperatureAttr194Get, MissingAttribute) {
    vt::Sector s = vt::SmartValuesSector({{0x09, 0x0032, 99, 99, {1, 0, 0, 0, 0, 0}}});
    const auto *values = reinterpret_cast<const ATA_SMART_VALUES *>(s.data());
    EXPECT_EQ(SmartTemperatureAttr194Get(values), -1);
    EXPECT_EQ(SmartTemperatureAttr190Get(values), -1);
    EXPECT_EQ(SmartTemperatureAttr194Get(nullptr), -1);
}

TEST(SmartChecksumOk, Thresholds) {
    vt::Sector t = vt::SmartThresholdsSector({{0x01, 6}, {0x05, 36}});
    EXPECT_TRUE(vs::SmartChecksumOk(t.data()));
    t[3] = 7;
    EXPECT_FALSE(vs::SmartChecksumOk(t.data()));
}

// The interfaces refuse what they do not carry before any system call (fd -1 would fail it).
TEST(sat_command_interface, ProbeAnswersWithoutAnyCall) {
    char data[512];
    EXPECT_EQ(sat_command_interface(-1, SMART_CMD_PROBE, data), 0);
    EXPECT_EQ(sat_command_interface(-1, SMART_CMD_IDLE, data), -1);
    EXPECT_EQ(sat_command_interface(-1, SCSI_CMD_INQUIRY, data), -1);
    EXPECT_EQ(sat_command_interface(-1, SMART_CMD_IDENTIFY, data), -1);
}

TEST(ata_command_interface, RefusedCommands) {
    char data[512];
    EXPECT_EQ(ata_command_interface(-1, SMART_CMD_IDLE, data), -1);
    EXPECT_EQ(ata_command_interface(-1, SCSI_CMD_INQUIRY, data), -1);
    EXPECT_EQ(marvell_command_interface(-1, SMART_CMD_READ_LOG_DIRECTORY, data), -1);
    EXPECT_EQ(sas_command_interface(-1, SMART_CMD_IDENTIFY, data), -1);
    EXPECT_EQ(sas_command_interface(-1, SCSI_CMD_INQUIRY, data), -1); // the call fails on fd -1
}

} // namespace
