// The digests of the device's identity, over fabricated kernel files in the appliance sandbox.
#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"

#include "vlibc_digest_internal.h"

#include <vlibc/device.h>

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace vt = vels::test;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Blake2b(const std::string &data, size_t len) {
    Bytes out(len);
    crypto_generichash(out.data(), len, reinterpret_cast<const unsigned char *>(data.data()),
                       data.size(), nullptr, 0);
    return out;
}

void Device(const std::string &serial, const std::string &count, const std::string &macs) {
    vt::FabricateProcSysKernel();
    vt::WriteKernelFile("vels_serial", serial);
    vt::WriteKernelFile("vels_internal_netif_num", count);
    vt::WriteKernelFile("vels_mac_addresses", macs);
}

} // namespace

TEST(SerialDigestGet, DigestsTheSerialWithoutItsLineEnd) {
    VELS_REQUIRE_SANDBOX();
    Device("1930PDN123456\n", "1\n", "001132a1b2c3\n");
    for (size_t len : {16u, 24u, 32u, 64u}) {
        Bytes got(len);
        ASSERT_TRUE(SerialDigestGet(got.data(), len)) << len;
        EXPECT_EQ(got, Blake2b("1930PDN123456", len)) << len;
    }
}

TEST(SerialDigestGet, RefusesAnEmptySerial) {
    VELS_REQUIRE_SANDBOX();
    Device("\n", "1\n", "001132a1b2c3\n");
    Bytes got(16);
    EXPECT_FALSE(SerialDigestGet(got.data(), got.size()));
}

TEST(SerialDigestGet, FailsWithoutASerial) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateProcSysKernel();
    Bytes got(16);
    EXPECT_FALSE(SerialDigestGet(got.data(), got.size()));
}

TEST(SerialDigestGet, DualHeadUnitHasNone) {
    VELS_REQUIRE_SANDBOX();
    Device("1930PDN123456\n", "1\n", "001132a1b2c3\n");
    vt::WriteFile("/etc.defaults/velsinfo.conf", "support_dual_head=\"yes\"\n");
    Bytes got(16);
    EXPECT_FALSE(SerialDigestGet(got.data(), got.size()));
}

TEST(DeviceDigest, LengthOutside16To64FailsWithoutReading) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateProcSysKernel(); // nothing to read: only the length decides
    unsigned char buf[65];
    for (size_t len : {0u, 15u, 65u}) {
        EXPECT_FALSE(SerialDigestGet(buf, len)) << len;
        EXPECT_FALSE(MacAddressesHash(buf, len)) << len;
        EXPECT_FALSE(CpuIdentityHash(buf, len)) << len;
    }
}

TEST(MacAddressesHash, DigestsTheAddressBytesInOrder) {
    VELS_REQUIRE_SANDBOX();
    Device("S\n", "2\n", "001132a1b2c3\nFFeeDD000102\n0a0b0c0d0e0f\n");
    Bytes got(16);
    ASSERT_TRUE(MacAddressesHash(got.data(), got.size()));
    const std::string bytes("\x00\x11\x32\xa1\xb2\xc3\xff\xee\xdd\x00\x01\x02", 12);
    EXPECT_EQ(got, Blake2b(bytes, 16)); // the third line is beyond the count
}

TEST(MacAddressesHash, RefusesBadCountsAndLines) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *count, *macs;
    };
    const Case cases[] = {
        {"0\n", "001132a1b2c3\n"},     // no interfaces
        {"65536\n", "001132a1b2c3\n"}, // more than the kernel can have
        {"x\n", "001132a1b2c3\n"},     // not a number
        {"2\n", "001132a1b2c3\n"},     // a line short
        {"1\n", "001132a1b2c\n"},      // 11 digits
        {"1\n", "001132a1b2c3d\n"},    // 13 digits
        {"1\n", "001132a1b2c3"},       // no line end
        {"1\n", "0x1132a1b2c3\n"},     // not hexadecimal
        {"1\n", " 01132a1b2c3\n"},     // a blank where a digit must be
    };
    for (const Case &c : cases) {
        Device("S\n", c.count, c.macs);
        Bytes got(16);
        EXPECT_FALSE(MacAddressesHash(got.data(), got.size())) << c.count << c.macs;
    }
}

TEST(CpuIdentityDigest, OtherProcessorsGiveOtherDigests) {
    Bytes a(16), b(16), c(16);
    ASSERT_TRUE(vlibc::CpuIdentityDigest(0x000906ea, "Brand A CPU @ 3.00GHz", a.data(), 16));
    ASSERT_TRUE(vlibc::CpuIdentityDigest(0x000906eb, "Brand A CPU @ 3.00GHz", b.data(), 16));
    ASSERT_TRUE(vlibc::CpuIdentityDigest(0x000906ea, "Brand B CPU @ 3.00GHz", c.data(), 16));
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    const std::string in = std::string("\xea\x06\x09\x00", 4) + "Brand A CPU @ 3.00GHz";
    EXPECT_EQ(a, Blake2b(in, 16));
}

TEST(CpuIdentityHash, IsStableOnThisMachine) {
    Bytes a(32), b(32);
    ASSERT_TRUE(CpuIdentityHash(a.data(), a.size()));
    ASSERT_TRUE(CpuIdentityHash(b.data(), b.size()));
    EXPECT_EQ(a, b);
}
