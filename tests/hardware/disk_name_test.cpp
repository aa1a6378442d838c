// Device names and paths: indices, partition numbers, names without partitions, the device
// name of a "/dev/" path. Pure text functions, no kernel files.
#include <velshw/disk.h>
#include <velshw/disk_dev.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "velshw_disk_internal.h"

namespace {

TEST(VELSDiskNameIndex, Table) {
    struct Case {
        const char *name;
        int index;
    } cases[] = {
        {"sda", 0},        {"/dev/sda", 0}, {"sdz", 25},       {"sdaa", 26},  {"sdab", 27},
        {"sdba", 52},      {"sdea1", 130},  {"/dev/sdq3", 16}, {"sdzz", 701}, {"sdaaa", 702},
        {"sd", -1},        {"sd1", -1},     {"md0", -1},       {"dm-0", -1},  {"nvc1", -1},
        {"sdabcdefg", -1}, {nullptr, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VELSDiskNameIndex(c.name), c.index) << (c.name ? c.name : "null");
}

TEST(VELSDiskPartitionNumGet, Table) {
    struct Case {
        const char *name;
        int size;
        int result;
        const char *base;
    } cases[] = {
        {"sda", 32, 0, "sda"},
        {"sda3", 32, 3, "sda"},
        {"sdb10", 32, 10, "sdb"},
        {"sdaa1", 32, 1, "sdaa"},
        {"sdea1", 32, 1, "sdea"},
        {"mmcblk0p1", 32, 1, "mmcblk0"},
        {"mmcblk0", 32, 0, "mmcblk0"},
        {"nvc1", 32, 0, "nvc1"},
        {"nvc1p2", 32, 2, "nvc1"},
        {"sysd1p3", 32, 3, "sysd1"},
        {"md0", 32, 0, "md0"},
        {"dm-0", 32, 0, "dm-0"},
        // A base that does not fit its buffer would name another disk.
        {"sdaa1", 4, -1, ""},
        {"sdaa", 4, -1, ""},
        {"sda1", 4, 1, "sda"},
        {"", 32, -1, ""},
        {"sda99999999999", 32, -1, "sda"},
    };
    for (const auto &c : cases) {
        char base[32];
        memset(base, 'x', sizeof(base));
        EXPECT_EQ(VELSDiskPartitionNumGet(c.name, base, c.size), c.result) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
    }
    char base[8];
    EXPECT_EQ(VELSDiskPartitionNumGet(nullptr, base, 8), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VELSDiskPartitionNumGet("sda", nullptr, 8), -1);
    EXPECT_EQ(VELSDiskPartitionNumGet("sda", base, 0), -1);
}

TEST(VELSDiskPartitionNumRemove, Table) {
    struct Case {
        const char *in;
        int size;
        int result;
        const char *out;
    } cases[] = {
        {"/dev/sda1", 128, 0, "/dev/sda"},
        {"sda", 128, 0, "sda"},
        {"sdb10", 128, 0, "sdb"},
        {"/dev/mmcblk0p1", 128, 0, "/dev/mmcblk0"},
        {"/dev/mmcblk0", 128, 0, "/dev/mmcblk0"},
        {"/dev/nvc1p2", 128, 0, "/dev/nvc1"},
        {"/dev/nvc1p", 128, 0, "/dev/nvc1p"},
        {"/dev/sysd1p3", 128, 0, "/dev/sysd1"},
        {"/dev/sda1", 9, -1, ""},
        {"/dev/sda1", 10, 0, "/dev/sda"},
    };
    for (const auto &c : cases) {
        char out[128] = "";
        EXPECT_EQ(VELSDiskPartitionNumRemove(c.in, out, c.size), c.result) << c.in;
        if (c.result == 0) {
            EXPECT_STREQ(out, c.out) << c.in;
        }
    }
}

TEST(VELSDiskDevNameStrip, Table) {
    EXPECT_STREQ(VELSDiskDevNameStrip("/dev/sda1"), "sda1");
    EXPECT_STREQ(VELSDiskDevNameStrip("sda1"), "sda1");
    EXPECT_STREQ(VELSDiskDevNameStrip("/devsda"), "/devsda");
    EXPECT_EQ(VELSDiskDevNameStrip(nullptr), nullptr);
}

TEST(VELSDiskSysdClass, Table) {
    EXPECT_EQ(VELSDiskSysdClass("/dev/sysd1"), 1);
    EXPECT_EQ(VELSDiskSysdClass("/dev/sda"), 2);
    EXPECT_EQ(VELSDiskSysdClass(nullptr), 0);
}

TEST(VELSDiskListIsSysdNode, Table) {
    DISK_INFO sysd{};
    snprintf(sysd.szPath, sizeof(sysd.szPath), "/dev/sysd1");
    DISK_INFO sda{};
    snprintf(sda.szPath, sizeof(sda.szPath), "/dev/sda");
    DISK_LIST a{&sysd, nullptr}, b{&sda, nullptr}, empty{nullptr, nullptr};
    EXPECT_TRUE(VELSDiskListIsSysdNode(&a));
    EXPECT_FALSE(VELSDiskListIsSysdNode(&b));
    EXPECT_TRUE(VELSDiskListIsSysdNode(&empty));
    EXPECT_TRUE(VELSDiskListIsSysdNode(nullptr));
}

TEST(VELSDevPartitionParse, Table) {
    struct Case {
        const char *in;
        int size;
        int result;
        const char *name;
    } cases[] = {
        {"/dev/sda", 32, 0, "sda"},
        {"sdb10", 32, 10, "sdb"},
        {"/dev/nvme0n1p3", 32, 3, "nvme0n1"},
        {"nvme0n1", 32, 0, "nvme0n1"},
        {"mmcblk0", 32, 0, "mmcblk0"},
        {"mmcblk0p1", 32, 1, "mmcblk0"},
        {"isda2", 32, 2, "isda"},
        {"sdea1", 32, 1, "sdea"},
        {"md0", 32, 0, "md0"},
        {"dm-0", 32, 0, "dm-0"},
        {"loop0", 32, 0, "loop0"},
        {"loop0p1", 32, 1, "loop0"},
        {"sdaa1", 4, -1, ""},
        {"nvme0n1p3", 7, -1, ""},
        {"nvme0n1p3", 8, 3, "nvme0n1"},
        {"", 32, -1, ""},
    };
    for (const auto &c : cases) {
        char name[32];
        memset(name, 'x', sizeof(name));
        EXPECT_EQ(VELSDevPartitionParse(c.in, name, c.size), c.result) << c.in;
        if (c.result >= 0) {
            EXPECT_STREQ(name, c.name) << c.in;
        }
    }
    char name[8];
    EXPECT_EQ(VELSDevPartitionParse(nullptr, name, 8), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VELSDevPartitionParse("sda", nullptr, 8), -1);
    EXPECT_EQ(VELSDevPartitionParse("sda", name, 0), -1);
}

TEST(VELSDevNameGet, Table) {
    struct Case {
        const char *in;
        int size;
        int result;
        const char *name;
    } cases[] = {
        {"/dev/sda3", 32, 0, "sda"},
        {"sdb10", 32, 0, "sdb"},
        {"/dev/nvme0n1p3", 32, 0, "nvme0n1"},
        // No room for the terminator after the path's text.
        {"/dev/sda3", 9, -1, ""},
        {"/dev/sda3", 10, 0, "sda"},
    };
    for (const auto &c : cases) {
        char name[32] = "";
        EXPECT_EQ(VELSDevNameGet(c.in, name, c.size), c.result) << c.in;
        if (c.result == 0) {
            EXPECT_STREQ(name, c.name) << c.in;
        }
    }
    char name[8];
    EXPECT_EQ(VELSDevNameGet(nullptr, name, 8), -1);
    EXPECT_EQ(VELSDevNameGet("sda", name, 0), -1);
}

TEST(DevNameFromPath, Table) {
    struct Case {
        const char *in;
        size_t size;
        bool ok;
        const char *name;
    } cases[] = {
        {"/dev/sda", 32, true, "sda"},
        {"/dev/sda1", 32, true, "sda1"},
        {"/dev/sda extra", 32, true, "sda"},
        {"/dev/sdabcdef", 4, false, ""}, // never cut to another disk's name
        {"/dev/sda", 4, true, "sda"},
        {"/dev/sdab", 4, false, ""},
        {"sda", 32, false, ""},
        {"/dev/", 32, false, ""},
        {"/dev/../etc", 32, false, ""},
        {"/dev/mapper/vg", 32, false, ""},
        {"/dev/..", 32, false, ""},
    };
    for (const auto &c : cases) {
        char name[32];
        EXPECT_EQ(velshw::DevNameFromPath(c.in, name, c.size), c.ok) << c.in;
        if (c.ok) {
            EXPECT_STREQ(name, c.name) << c.in;
        }
    }
}

TEST(VELSDiskPortToContainer, Table) {
    struct Case {
        int port;
        int result;
        int container;
    } cases[] = {
        {0, -1, 0},  {1, 0, 0x01},  {2, 0, 0x08}, {3, 0, 0x02}, {4, 0, 0x04},
        {5, -1, 0},  {6, -1, 0},    {7, 0, 0x20}, {8, 0, 0x04}, {9, 0, 0x04},
        {10, -1, 0}, {11, 0, 0x80}, {12, -1, 0},
    };
    for (const auto &c : cases) {
        int container = 0;
        EXPECT_EQ(VELSDiskPortToContainer(c.port, &container), c.result) << c.port;
        EXPECT_EQ(container, c.container) << c.port;
    }
    EXPECT_EQ(VELSDiskPortToContainer(1, nullptr), -1);
}

} // namespace
