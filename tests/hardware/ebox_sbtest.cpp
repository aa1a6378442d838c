// Expansion-unit handles and host information on fabricated host directories.
#include "hardware/ebox_fixture.h"
#include "support/syslog.h"

#include <velshw/ebox.h>
#include <velshw/ebox_ops.h>

#include <gtest/gtest.h>

namespace vt = vels::test;

namespace {

class EboxHandleGet : public vt::EboxTest {};

TEST_F(EboxHandleGet, FillsPathsHostAndSemaphore) {
    AddHost("host5", vt::ChipFamily::k9705, vt::EboxInfo("0x9705", "0", "TM3736", "/dev/sda"));
    EBOX_HANDLE h;
    ASSERT_EQ(ebox_handle_get(HostDir("host5").c_str(), &h, 5), 1);
    EXPECT_STREQ(h.szGpioPath, "/sys/class/scsi_host/host5/vels_pm_gpio");
    EXPECT_STREQ(h.szInfoPath, "/sys/class/scsi_host/host5/vels_pm_info");
    EXPECT_EQ(h.uHostNo, 5u);
    EXPECT_GE(h.Semid, 0);
    EXPECT_EQ(h.pNextChip, nullptr);
    EXPECT_STREQ(h.UniqueGet(&h), "Velstrom-TM3736");
}

} // namespace
