// Drive answers in the format drives send them: IDENTIFY DEVICE and SMART sectors (512 bytes,
// 16-bit little-endian words, identify texts with the two bytes of each word swapped), SCSI
// INQUIRY, the unit serial number page, LOG SENSE pages and sense data.
#pragma once

#include <velshw/smart.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vels::test {

using Sector = std::array<uint8_t, 512>;

// An identify text field: padded with blanks to len bytes, each word's bytes swapped.
inline void IdentifyText(Sector &s, size_t at, const std::string &text, size_t len) {
    std::string padded = text;
    padded.resize(len, ' ');
    for (size_t i = 0; i < len; i += 2) {
        s[at + i] = static_cast<uint8_t>(padded[i + 1]);
        s[at + i + 1] = static_cast<uint8_t>(padded[i]);
    }
}

inline void SealChecksum(Sector &s) {
    uint8_t sum = 0;
    for (size_t i = 0; i < 511; i++)
        sum = static_cast<uint8_t>(sum + s[i]);
    s[511] = static_cast<uint8_t>(-sum);
}

// Words 10-19 serial, 23-26 firmware, 27-46 model; word 255 the 0xA5 signature and checksum.
inline Sector IdentifySector(const std::string &serial, const std::string &firmware,
                             const std::string &model, bool signature = true) {
    Sector s{};
    s[0] = 0x40; // fixed device
    IdentifyText(s, 20, serial, 20);
    IdentifyText(s, 46, firmware, 8);
    IdentifyText(s, 54, model, 40);
    s[98] = 0x00;
    s[99] = 0x0F;  // LBA and DMA supported
    s[164] = 0x01; // SMART supported
    if (signature) {
        s[510] = 0xA5;
        SealChecksum(s);
    }
    return s;
}

struct AttrSpec {
    uint8_t id;
    uint16_t flags;
    uint8_t current;
    uint8_t worst;
    std::array<uint8_t, 6> raw;
};

inline Sector SmartValuesSector(const std::vector<AttrSpec> &attrs) {
    Sector s{};
    s[0] = 0x10; // revision 16
    for (size_t i = 0; i < attrs.size() && i < 30; i++) {
        uint8_t *slot = s.data() + 2 + 12 * i;
        slot[0] = attrs[i].id;
        slot[1] = static_cast<uint8_t>(attrs[i].flags & 0xFF);
        slot[2] = static_cast<uint8_t>(attrs[i].flags >> 8);
        slot[3] = attrs[i].current;
        slot[4] = attrs[i].worst;
        memcpy(slot + 5, attrs[i].raw.data(), 6);
    }
    s[362] = 0x82; // off-line data collection completed
    SealChecksum(s);
    return s;
}

inline Sector SmartThresholdsSector(const std::vector<std::pair<uint8_t, uint8_t>> &entries) {
    Sector s{};
    s[0] = 0x10;
    for (size_t i = 0; i < entries.size() && i < 30; i++) {
        s[2 + 12 * i] = entries[i].first;
        s[3 + 12 * i] = entries[i].second;
    }
    SealChecksum(s);
    return s;
}

// Standard INQUIRY data of a direct-access device (36 bytes).
inline std::vector<uint8_t> InquiryAnswer(const std::string &vendor, const std::string &product,
                                          const std::string &revision) {
    std::vector<uint8_t> a(36, ' ');
    a[0] = 0x00;
    a[1] = 0x00;
    a[2] = 0x05;
    a[3] = 0x02;
    a[4] = 31;
    a[5] = a[6] = 0;
    a[7] = 0x02;
    memcpy(a.data() + 8, vendor.data(), std::min<size_t>(8, vendor.size()));
    memcpy(a.data() + 16, product.data(), std::min<size_t>(16, product.size()));
    memcpy(a.data() + 32, revision.data(), std::min<size_t>(4, revision.size()));
    return a;
}

// The unit serial number page; length overrides byte 3 when not negative.
inline std::vector<uint8_t> SerialPage(const std::string &serial, int length = -1) {
    std::vector<uint8_t> p(252, 0);
    p[1] = 0x80;
    p[3] = static_cast<uint8_t>(length >= 0 ? length : static_cast<int>(serial.size()));
    memcpy(p.data() + 4, serial.data(), std::min<size_t>(248, serial.size()));
    return p;
}

// LOG SENSE temperature page: parameter 0 the current, parameter 1 the reference temperature.
inline std::vector<uint8_t> TemperaturePage(uint8_t current, uint8_t reference) {
    return {0x0D, 0x00,    0x00, 0x0C, 0x00, 0x00, 0x03, 0x02,
            0x00, current, 0x00, 0x01, 0x03, 0x02, 0x00, reference};
}

// Descriptor-format sense with an ATA status return descriptor.
inline std::vector<uint8_t> AtaReturnSense(uint8_t key, uint8_t error, uint8_t count,
                                           uint8_t status) {
    std::vector<uint8_t> s(22, 0);
    s[0] = 0x72;
    s[1] = key;
    s[2] = 0x00;
    s[3] = 0x1D; // ATA pass-through information available
    s[7] = 14;
    s[8] = 0x09;
    s[9] = 0x0C;
    s[11] = error;
    s[13] = count;
    s[21] = status;
    return s;
}

// Fixed-format sense: key, additional sense code and qualifier.
inline std::vector<uint8_t> FixedSense(uint8_t key, uint8_t asc, uint8_t ascq) {
    std::vector<uint8_t> s(18, 0);
    s[0] = 0x70;
    s[2] = key;
    s[7] = 10;
    s[12] = asc;
    s[13] = ascq;
    return s;
}

} // namespace vels::test
