// The HA library's pure utilities: interface names and bounded formatting.
#include <velsha/ha.h>

#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct IfCase {
    const char *name;
    int kind;
    int parsed; // HAParseIfName's result
    int index;
    int error; // error code after a failed parse, 0 when not checked
};

TEST(HAParseIfName, KindsAndIndexes) {
    const IfCase cases[] = {
        {"eth0", HA_IF_ETH, 0, 0, 0},
        {"eth11", HA_IF_ETH, 0, 11, 0},
        {"ethernet", HA_IF_ETH, -1, 0, 0},
        {"eth", HA_IF_ETH, -1, 0, 0},
        {"ntb_eth1", HA_IF_ETH, 0, 1, 0},
        {"bond0", HA_IF_BOND, 0, 0, 0},
        {"bond2", HA_IF_BOND, 0, 2, 0},
        {"ovs_eth3", HA_IF_OVS_ETH, 0, 3, 0},
        {"ovs_bond12", HA_IF_OVS_BOND, 0, 12, 0},
        {"ovs_bond123", HA_IF_OVS_BOND, 0, 12, 0},
        {"wlan0", HA_IF_UNKNOWN, -1, 0, 0xD900},
        {"", HA_IF_UNKNOWN, -1, 0, 0xD900},
        {"Eth0", HA_IF_UNKNOWN, -1, 0, 0xD900},
    };
    for (const IfCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HAGetIfType(c.name), c.kind);
        HAIfName parsed = {-1, -1};
        EXPECT_EQ(HAParseIfName(c.name, &parsed), c.parsed);
        EXPECT_EQ(parsed.kind, c.kind);
        if (c.parsed == 0) {
            EXPECT_EQ(parsed.index, c.index);
        }
        if (c.error != 0) {
            EXPECT_EQ(VLIBCErrGet(), c.error);
        }
    }
}

TEST(HAParseIfName, NullName) {
    EXPECT_EQ(HAGetIfType(nullptr), HA_IF_UNKNOWN);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    HAIfName parsed;
    EXPECT_EQ(HAParseIfName(nullptr, &parsed), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(HASnprintf, FitsOrFails) {
    char buf[8];
    EXPECT_EQ(HASnprintf(buf, sizeof(buf), "%s", "0123456789"), -1);
    EXPECT_STREQ(buf, "0123456");
    EXPECT_EQ(HASnprintf(buf, sizeof(buf), "%s", "0123456"), 7);
    EXPECT_STREQ(buf, "0123456");
    EXPECT_EQ(HASnprintf(buf, sizeof(buf), "%s", ""), 0);
    EXPECT_EQ(HASnprintf(nullptr, 8, "%s", "x"), -1);
    EXPECT_EQ(HASnprintf(buf, 0, "%s", "x"), -1);
}

TEST(HAStringFormat, CutAt4095) {
    EXPECT_EQ(HAStringFormat("%s-%d", "a", 5), "a-5");
    const std::string big(5000, 'x');
    EXPECT_EQ(HAStringFormat("%s", big.c_str()), std::string(4095, 'x'));
}

TEST(HAGetEnv, SetUnsetAndTooLong) {
    std::string out = "stale";
    unsetenv("VELS_HA_TEST");
    EXPECT_EQ(HAGetEnv("VELS_HA_TEST", out), 1);
    EXPECT_EQ(out, "");
    setenv("VELS_HA_TEST", "value", 1);
    EXPECT_EQ(HAGetEnv("VELS_HA_TEST", out), 0);
    EXPECT_EQ(out, "value");
    setenv("VELS_HA_TEST", std::string(4095, 'v').c_str(), 1);
    EXPECT_EQ(HAGetEnv("VELS_HA_TEST", out), 0);
    EXPECT_EQ(out.size(), 4095u);
    setenv("VELS_HA_TEST", std::string(4096, 'v').c_str(), 1);
    EXPECT_EQ(HAGetEnv("VELS_HA_TEST", out), -1);
    EXPECT_EQ(HAGetEnv("", out), -1);
    EXPECT_EQ(HAGetEnv(nullptr, out), -1);
    unsetenv("VELS_HA_TEST");
}

} // namespace
