// The unit's serial numbers from fabricated kernel files and real files in the appliance sandbox.
#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <vlibc/error.h>
#include <vlibc/serial.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

struct Read {
    int result;
    std::string serial;
    int error;
};

template <typename F> Read Call(F f, int size) {
    char buf[64];
    memset(buf, 'x', sizeof buf);
    VLIBCErrSet(0, "", 0);
    int r = f(buf, size);
    return Read{r, std::string(buf, strnlen(buf, static_cast<size_t>(size))), VLIBCErrGet()};
}

} // namespace

TEST(VLIBKxInfoGetSerialNumber, KernelSerials) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *content;
        int source, size;
        int result;
        const char *serial;
        int error;
    };
    const Case cases[] = {
        {"1930PDN123456\n", 0, 36, 0, "1930PDN123456", 0},
        {"1930PDN123456", 0, 36, 0, "1930PDN123456", 0},
        {"1930PDN123456\n", 0, 14, 0, "1930PDN123456", 0},
        {"1930PDN123456\n", 0, 13, -1, "", ERR_BAD_PARAMETERS}, // does not fit: never cut
        {"1930PDN123456\n", 0, 0, -1, "", ERR_BAD_PARAMETERS},
        {"1930PDN123456\n", 2, 36, -1, "", 0},
        {"\n", 0, 36, 0, "", 0},
    };
    for (const Case &c : cases) {
        vt::FabricateProcSysKernel();
        vt::WriteKernelFile("vels_serial", c.content);
        Read r =
            Call([&](char *b, int s) { return VLIBKxInfoGetSerialNumber(b, s, c.source); }, c.size);
        EXPECT_EQ(r.result, c.result) << c.content << " " << c.size;
        if (c.result == 0 || c.error != 0) {
            EXPECT_EQ(r.serial, c.serial) << c.content << " " << c.size;
        }
        EXPECT_EQ(r.error, c.error) << c.content << " " << c.size;
    }
}

TEST(VLIBKxInfoGetSerialNumber, FactoryAndCustomAreTheirOwnFiles) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateProcSysKernel();
    vt::WriteKernelFile("vels_serial", "FACTORY1\n");
    vt::WriteKernelFile("vels_custom_serial", "CUSTOM1\n");
    EXPECT_EQ(Call(VLIBKxInfoGetSerial, 36).serial, "FACTORY1");
    EXPECT_EQ(Call(VLIBKxInfoGetCustomSerial, 36).serial, "CUSTOM1");
    EXPECT_EQ(Call(VLIBSerialNumberGet, 36).serial, "FACTORY1");
    EXPECT_EQ(Call(VLIBCustomSerialNumberGet, 36).serial, "CUSTOM1");
    unlink("/proc/sys/kernel/vels_custom_serial");
    EXPECT_EQ(Call(VLIBKxInfoGetCustomSerial, 36).result, -1);
    EXPECT_EQ(VLIBKxInfoGetSerialNumber(nullptr, 36, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBSerialNumberGet, DualHeadUnitHasNone) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateProcSysKernel();
    vt::WriteKernelFile("vels_serial", "FACTORY1\n");
    vt::WriteFile("/etc.defaults/velsinfo.conf", "support_dual_head=\"yes\"\n");
    EXPECT_EQ(Call(VLIBSerialNumberGet, 36).result, -1);
    EXPECT_EQ(Call(VLIBCustomSerialNumberGet, 36).result, -1);
}

TEST(VLIBKxInfoGetChassisSerialNumber, TrimsAndTrustsOnlyRootsFile) {
    VELS_REQUIRE_SANDBOX();
    const char *path = "/tmp/vels-chassis-serial-number";
    EXPECT_EQ(Call(VLIBKxInfoGetChassisSerialNumber, 36).error, ERR_OPEN_FAILED);
    vt::WriteFile(path, "  CH123456 \n");
    Read r = Call(VLIBKxInfoGetChassisSerialNumber, 36);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.serial, "CH123456");
    EXPECT_EQ(Call(VLIBKxInfoGetChassisSerialNumber, 5).serial, "CH12");
    vt::WriteFile(path, "");
    EXPECT_EQ(Call(VLIBKxInfoGetChassisSerialNumber, 36).error, ERR_READ_FAILED);
    // Planted by another user, or a link to a file of their choice: not the system's.
    vt::WriteFile(path, "EVIL\n");
    ASSERT_EQ(chown(path, 65534, 65534), 0);
    EXPECT_EQ(Call(VLIBKxInfoGetChassisSerialNumber, 36).error, ERR_OPEN_FAILED);
    // Root's, but anyone may have written it.
    vt::WriteFile(path, "EVIL\n", 0666);
    ASSERT_EQ(chown(path, 0, 0), 0);
    ASSERT_EQ(chmod(path, 0666), 0);
    EXPECT_EQ(Call(VLIBKxInfoGetChassisSerialNumber, 36).error, ERR_OPEN_FAILED);
    unlink(path);
    vt::WriteFile("/tmp/elsewhere", "EVIL\n");
    ASSERT_EQ(symlink("/tmp/elsewhere", path), 0);
    EXPECT_EQ(Call(VLIBKxInfoGetChassisSerialNumber, 36).error, ERR_OPEN_FAILED);
}

TEST(VLIBDvxoGetSerialNumber, ReadsTheContainerSerial) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(Call(VLIBDvxoGetSerialNumber, 36).error, ERR_OPEN_FAILED);
    vt::MkdirP("/usr/vels/etc/velsdvxo");
    vt::WriteFile("/usr/vels/etc/velsdvxo/serial", "DVXO0001\n");
    EXPECT_EQ(Call(VLIBDvxoGetSerialNumber, 36).serial, "DVXO0001");
    EXPECT_EQ(Call(VLIBDvxoGetSerialNumber, 8).result, -1);
    EXPECT_EQ(VLIBDvxoGetSerialNumber(nullptr, 36), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    char buf[4];
    EXPECT_EQ(VLIBDvxoGetSerialNumber(buf, 0), -1);
    EXPECT_TRUE(vt::SyslogContains("Invaild Argument (((void *)0) != szSerial)=[0]"));
    EXPECT_TRUE(vt::SyslogContains("Invaild Argument (0 < cbSize)=[0]"));
}

TEST(VLIBSerialNumberGet, UnitOfARunningPairTakesThePairsSerial) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateProcSysKernel();
    vt::WriteKernelFile("vels_serial", "FACTORY1\n");
    vt::WriteFile("/tmp/.ha.running", "");
    vt::WriteSettings("/usr/vels/etc/packages/Pairmont/ha.conf",
                      {{"ha_sn", "PAIR0001"}, {"ha_sn_custom", "PAIRC001"}});
    EXPECT_EQ(Call(VLIBSerialNumberGet, 36).serial, "PAIR0001");
    EXPECT_EQ(Call(VLIBCustomSerialNumberGet, 36).serial, "PAIRC001");
    // Even on a dual-head unit: the pair's serial comes first.
    vt::WriteFile("/etc.defaults/velsinfo.conf", "support_dual_head=\"yes\"\n");
    EXPECT_EQ(Call(VLIBSerialNumberGet, 36).serial, "PAIR0001");
}
