// The readers of drive answers on arbitrary bytes: identify sectors, SMART data and threshold
// sectors, SCSI INQUIRY, the unit serial number page, LOG SENSE pages and sense data.
#include <velshw/smart.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "smartctl/velshw_smart_internal.h"

namespace vs = velshw::smart;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A short input leaves zeros in the tail and a long one is cut to the sector. The page and
    // sense readers further down get the input itself with its real size instead.
    uint8_t sector[SMART_SECTOR_SIZE] = {};
    memcpy(sector, data, size < sizeof(sector) ? size : sizeof(sector));

    if (vs::AtaIdentifyCheck(sector)) {
        // Room for the 8 firmware and 20 serial characters of an ATA identify sector, plus a
        // terminator each.
        char firm[9], serial[21];
        vs::AtaIdentifyFirmSerialParse(sector, firm, sizeof(firm), serial, sizeof(serial));
        if (strlen(firm) >= sizeof(firm) || strlen(serial) >= sizeof(serial))
            abort();
        vs::SerialNormalize(serial);
        // A one-byte buffer has room for the terminator alone, so the copy must give an empty
        // string whatever the sector holds.
        char tiny[1];
        vs::AtaIdentifyStringCopy(tiny, sizeof(tiny), sector, 64);
        if (tiny[0] != '\0')
            abort();
    }

    const auto *values = reinterpret_cast<const ATA_SMART_VALUES *>(sector);
    vs::SmartChecksumOk(sector);
    for (const ATA_SMART_ATTRIBUTE &a : values->vendorAttributes) {
        char text[32];
        long long v = smartctl_attrib_raw_value_parse(text, &a);
        // A raw value has six bytes, so the largest possible result is 2^48 - 1, which is
        // 0xFFFFFFFFFFFF.
        if (v < 0 || v > 0xFFFFFFFFFFFFLL || strlen(text) >= sizeof(text))
            abort();
    }
    SmartTemperatureAttr194Get(values);
    SmartTemperatureAttr190Get(values);

    char serial[20];
    vs::ScsiSerialPageParse(data, size, serial, sizeof(serial));
    if (strlen(serial) >= sizeof(serial))
        abort();
    char firm[5];
    vs::ScsiInquiryFirmParse(data, size, firm, sizeof(firm));
    size_t len = 0;
    const uint8_t *param = vs::LogSenseParamFind(data, size, data[0] & 0x3F, 0, &len);
    // The parameter is a pointer into the input, so its start and its reported length must both
    // stay inside.
    if (param != nullptr && (param < data || param + len > data + size))
        abort();

    vs::SenseKey(data, size);
    const uint8_t *desc = vs::SenseAtaDescriptor(data, size);
    // The descriptor is 14 bytes long; one that starts within the last 13 bytes of the input must
    // not be returned.
    if (desc != nullptr && desc + 14 > data + size)
        abort();
    vs::SgResult r{2, 0, 0x08, data, size};
    vs::SgResultOk(r, false);
    vs::SgResultOk(r, true);
    uint8_t mode;
    vs::SatPowerModeFromSense(data, size, &mode);
    return 0;
}
