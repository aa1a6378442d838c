// The answers of the drive commands: SG_IO results and sense data, identify sectors, SCSI
// pages and SMART sectors.
#include <cstring>

#include "velshw_smart_internal.h"

namespace velshw::smart {

namespace {

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint16_t kDriverSense = 0x08;
constexpr int kSenseNoSense = 0;
constexpr int kSenseRecovered = 1;
constexpr uint8_t kAtaStatusErr = 0x01;
constexpr uint8_t kAtaDescriptor = 0x09;

uint8_t Sum8(const uint8_t *p, size_t n) {
    uint8_t sum = 0;
    for (size_t i = 0; i < n; i++)
        sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

// text[0..n) with blanks trimmed at both ends into dst (cut to size - 1).
void TrimmedCopy(char *dst, size_t size, const char *text, size_t n) {
    size_t start = 0;
    while (start < n && IsBlank(text[start]))
        start++;
    while (n > start && IsBlank(text[n - 1]))
        n--;
    size_t len = n - start;
    if (len > size - 1)
        len = size - 1;
    memcpy(dst, text + start, len);
    dst[len] = '\0';
}

} // namespace

int SenseKey(const uint8_t *sense, size_t len) {
    if (sense == nullptr || len < 2)
        return -1;
    uint8_t code = sense[0] & 0x7F;
    if (code == 0x72 || code == 0x73)
        return sense[1] & 0x0F;
    if ((code == 0x70 || code == 0x71) && len >= 3)
        return sense[2] & 0x0F;
    return -1;
}

const uint8_t *SenseAtaDescriptor(const uint8_t *sense, size_t len) {
    if (sense == nullptr || len < 8)
        return nullptr;
    uint8_t code = sense[0] & 0x7F;
    if (code != 0x72 && code != 0x73)
        return nullptr;
    size_t end = 8 + static_cast<size_t>(sense[7]);
    if (end > len)
        end = len;
    for (size_t at = 8; at + 2 <= end;) {
        size_t dlen = 2 + static_cast<size_t>(sense[at + 1]);
        if (sense[at] == kAtaDescriptor && dlen >= 14 && at + 14 <= end)
            return sense + at;
        at += dlen;
    }
    return nullptr;
}

bool SgResultOk(const SgResult &r, bool checkCondition) {
    if (r.hostStatus != 0)
        return false;
    if ((r.driverStatus & 0x0F) != 0 && (r.driverStatus & 0x0F) != kDriverSense)
        return false;
    if (r.status == kStatusGood)
        return true;
    if (r.status != kStatusCheckCondition)
        return false;
    if (checkCondition) {
        // The registers were asked back: the device's own verdict is the ATA status.
        const uint8_t *d = SenseAtaDescriptor(r.sense, r.senseLen);
        if (d != nullptr)
            return (d[13] & kAtaStatusErr) == 0;
    }
    int key = SenseKey(r.sense, r.senseLen);
    if (key == kSenseRecovered)
        return true;
    // "No sense" with an ATA descriptor is a pass-through answer; its status decides.
    if (key == kSenseNoSense) {
        const uint8_t *d = SenseAtaDescriptor(r.sense, r.senseLen);
        return d == nullptr || (d[13] & kAtaStatusErr) == 0;
    }
    return false;
}

bool SatPowerModeFromSense(const uint8_t *sense, size_t len, uint8_t *mode) {
    if (sense == nullptr || len <= 13)
        return false;
    *mode = sense[13];
    return true;
}

bool AtaIdentifyCheck(const uint8_t sector[SMART_SECTOR_SIZE]) {
    if (sector[510] != 0xA5)
        return true;
    return Sum8(sector, SMART_SECTOR_SIZE) == 0;
}

void AtaIdentifyStringCopy(char *dst, size_t size, const uint8_t *src, size_t len) {
    if (dst == nullptr || size == 0)
        return;
    char text[64];
    if (len > sizeof(text))
        len = sizeof(text);
    len &= ~static_cast<size_t>(1);
    for (size_t i = 0; i < len; i += 2) {
        text[i] = static_cast<char>(src[i + 1]);
        text[i + 1] = static_cast<char>(src[i]);
    }
    // The text ends at its first NUL, as a string copy of it would.
    size_t n = strnlen(text, len);
    TrimmedCopy(dst, size, text, n);
}

void AtaIdentifyFirmSerialParse(const uint8_t sector[SMART_SECTOR_SIZE], char *firm, size_t cbFirm,
                                char *serial, size_t cbSerial) {
    AtaIdentifyStringCopy(serial, cbSerial, sector + 20, 20);
    AtaIdentifyStringCopy(firm, cbFirm, sector + 46, 8);
}

bool ScsiSerialPageParse(const uint8_t *page, size_t len, char *serial, size_t cbSerial) {
    if (page == nullptr || serial == nullptr || cbSerial == 0)
        return false;
    serial[0] = '\0';
    if (len < 4 || page[1] != 0x80)
        return false;
    size_t n = page[3];
    if (n > len - 4)
        n = len - 4;
    n = strnlen(reinterpret_cast<const char *>(page + 4), n);
    if (n > cbSerial - 1)
        n = cbSerial - 1;
    memcpy(serial, page + 4, n);
    serial[n] = '\0';
    return true;
}

void ScsiInquiryFirmParse(const uint8_t *inquiry, size_t len, char *firm, size_t cbFirm) {
    if (firm == nullptr || cbFirm == 0)
        return;
    firm[0] = '\0';
    if (inquiry == nullptr || len < 36)
        return;
    size_t n = strnlen(reinterpret_cast<const char *>(inquiry + 32), 4);
    if (n > cbFirm - 1)
        n = cbFirm - 1;
    memcpy(firm, inquiry + 32, n);
    firm[n] = '\0';
}

void SerialNormalize(char *serial) {
    size_t n = strlen(serial);
    size_t start = 0;
    while (start < n && serial[start] == ' ')
        start++;
    while (n > start && serial[n - 1] == ' ')
        n--;
    memmove(serial, serial + start, n - start);
    serial[n - start] = '\0';
    for (char *p = serial; *p != '\0'; p++)
        if (*p == ' ')
            *p = '_';
}

bool SmartChecksumOk(const void *sector) {
    return Sum8(static_cast<const uint8_t *>(sector), SMART_SECTOR_SIZE) == 0;
}

const ATA_SMART_ATTRIBUTE *SmartAttrFind(const ATA_SMART_VALUES *values, uint8_t id) {
    if (values == nullptr || id == 0)
        return nullptr;
    for (const ATA_SMART_ATTRIBUTE &a : values->vendorAttributes)
        if (a.id == id)
            return &a;
    return nullptr;
}

const uint8_t *LogSenseParamFind(const uint8_t *page, size_t len, uint8_t pageCode,
                                 uint16_t paramCode, size_t *valueLen) {
    if (page == nullptr || len < 4 || (page[0] & 0x3F) != pageCode)
        return nullptr;
    size_t end = 4 + ((static_cast<size_t>(page[2]) << 8) | page[3]);
    if (end > len)
        end = len;
    for (size_t at = 4; at + 4 <= end;) {
        uint16_t code = static_cast<uint16_t>((page[at] << 8) | page[at + 1]);
        size_t plen = page[at + 3];
        if (at + 4 + plen > end)
            return nullptr;
        if (code == paramCode) {
            if (valueLen != nullptr)
                *valueLen = plen;
            return page + at + 4;
        }
        at += 4 + plen;
    }
    return nullptr;
}

} // namespace velshw::smart
