// The MTD geometry query, on devices this machine has (none of them MTD).
#include "support/files.h"

#include <velshw/boot_lock.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MTDGetDeviceInfo, ArgumentsOpenAndIoctlFailures) {
    vels::test::TempDir dir;
    const std::string file = dir / "not-mtd";
    vels::test::WriteFile(file, "x");
    struct Case {
        const char *what;
        const char *path;
        bool record;
        int length;
        int code;
    } cases[] = {
        {"null path", nullptr, true, 32, ERR_BAD_PARAMETERS},
        {"null record", file.c_str(), false, 32, ERR_BAD_PARAMETERS},
        {"length 31", file.c_str(), true, 31, ERR_BAD_PARAMETERS},
        {"missing device", "/nonexistent-mtd", true, 32, ERR_OPEN_FAILED},
        {"not an MTD device", file.c_str(), true, 32, ERR_READ_FAILED},
    };
    for (const auto &c : cases) {
        VELS_MTD_INFO info;
        std::memset(&info, 0xAA, sizeof(info));
        EXPECT_EQ(VELSMTDGetDeviceInfo(c.path, c.record ? &info : nullptr, c.length), -1) << c.what;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.what;
        if (c.code == ERR_READ_FAILED) { // the record is cleared before the kernel is asked
            EXPECT_EQ(info.erasesize, 0u) << c.what;
        }
    }
}

} // namespace
