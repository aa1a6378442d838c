// The enumeration cache file's record layout and its checks, the disk list and its filter.
#include <velshw/disk_info.h>
#include <velshw/drive_bundle.h>

#include "disk/velshw_disk_enum_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DISK_INFO *Disk(const char *name, int container, const char *model = "WD40EFRX-68N32N0") {
    auto *d = static_cast<DISK_INFO *>(calloc(1, sizeof(DISK_INFO)));
    d->location = {3, container, 0, 0, -1};
    snprintf(d->szName, sizeof(d->szName), "%s", name);
    snprintf(d->szPath, sizeof(d->szPath), "/dev/%s", name);
    snprintf(d->szModel, sizeof(d->szModel), "%s", model);
    d->ullSize = 4000787030016ULL;
    d->temperature = 36;
    d->blSecureErasing = 1;
    d->logicalBlockSize = 512;
    return d;
}

template <typename T> T At(const unsigned char *p, size_t off) {
    T v;
    memcpy(&v, p + off, sizeof(v));
    return v;
}

TEST(DiskEnumRecordEncode, FileOffsets) {
    velshw::DiskInfoPtr d(Disk("sdc", DISK_CONTAINER_EUNIT));
    d->location = {11, DISK_CONTAINER_EUNIT, 2, 0, -1};
    unsigned char rec[DISK_ENUM_RECORD_SIZE];
    memset(rec, 0xAA, sizeof(rec));
    velshw::DiskEnumRecordEncode(*d, rec);
    EXPECT_EQ(At<int32_t>(rec, 0), 11);                   // index
    EXPECT_EQ(At<int32_t>(rec, 4), -1);                   // slot comes second in the file
    EXPECT_EQ(At<int32_t>(rec, 8), DISK_CONTAINER_EUNIT); // container
    EXPECT_EQ(At<int32_t>(rec, 12), 2);                   // unit number
    EXPECT_EQ(At<int32_t>(rec, 16), 0);                   // partition
    EXPECT_STREQ(reinterpret_cast<const char *>(rec + 20), "sdc");
    EXPECT_STREQ(reinterpret_cast<const char *>(rec + 36), "/dev/sdc");
    EXPECT_STREQ(reinterpret_cast<const char *>(rec + 164), "WD40EFRX-68N32N0");
    EXPECT_EQ(At<int32_t>(rec, 292), 0); // reserved
    EXPECT_EQ(At<uint64_t>(rec, 296), 4000787030016ULL);
    EXPECT_EQ(At<int32_t>(rec, 304), 36);
    EXPECT_EQ(At<int32_t>(rec, 308), 512);
    // Every byte is written: nothing of the caller's buffer (or of memory) leaks into the file.
    for (size_t i = 20 + 4; i < 36; ++i)
        EXPECT_EQ(rec[i], 0) << i;
}

TEST(DiskEnumRecordDecode, RoundTripWithoutTheErasingFlag) {
    velshw::DiskInfoPtr d(Disk("sdb", DISK_CONTAINER_INTERNAL));
    d->location = {2, DISK_CONTAINER_INTERNAL, 0, 0, -1};
    unsigned char rec[DISK_ENUM_RECORD_SIZE];
    velshw::DiskEnumRecordEncode(*d, rec);
    DISK_INFO back;
    memset(&back, 0x55, sizeof(back));
    ASSERT_TRUE(velshw::DiskEnumRecordDecode(rec, &back));
    EXPECT_EQ(back.location.index, 2);
    EXPECT_EQ(back.location.container, DISK_CONTAINER_INTERNAL);
    EXPECT_EQ(back.location.slot, -1);
    EXPECT_STREQ(back.szName, "sdb");
    EXPECT_STREQ(back.szPath, "/dev/sdb");
    EXPECT_STREQ(back.szModel, "WD40EFRX-68N32N0");
    EXPECT_EQ(back.ullSize, 4000787030016ULL);
    EXPECT_EQ(back.temperature, 36);
    EXPECT_EQ(back.logicalBlockSize, 512);
    EXPECT_EQ(back.blSecureErasing, 0); // not stored: worked out again by the reader
}

TEST(DiskEnumRecordDecode, DamagedRecords) {
    struct Case {
        const char *what;
        size_t offset;
        const char *text;
        size_t fill;
    } cases[] = {
        {"name not terminated", 20, nullptr, 16},
        {"path not terminated", 36, nullptr, 128},
        {"model not terminated", 164, nullptr, 128},
        {"path of another disk", 36, "/dev/sdz", 0},
        {"path outside /dev", 36, "/tmp/sdb", 0},
        {"path with a climb", 36, "/dev/../sdb", 0},
        {"empty name", 20, "", 0},
    };
    velshw::DiskInfoPtr d(Disk("sdb", DISK_CONTAINER_INTERNAL));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char rec[DISK_ENUM_RECORD_SIZE];
        velshw::DiskEnumRecordEncode(*d, rec);
        if (c.text != nullptr) {
            memset(rec + c.offset, 0, c.offset == 20 ? 16 : 128);
            memcpy(rec + c.offset, c.text, strlen(c.text));
        } else {
            memset(rec + c.offset, 'x', c.fill);
        }
        DISK_INFO back;
        EXPECT_FALSE(velshw::DiskEnumRecordDecode(rec, &back));
    }
    // A name with a slash cannot be a device name.
    unsigned char rec[DISK_ENUM_RECORD_SIZE];
    velshw::DiskInfoPtr odd(Disk("sd/b", DISK_CONTAINER_INTERNAL));
    velshw::DiskEnumRecordEncode(*odd, rec);
    DISK_INFO back;
    EXPECT_FALSE(velshw::DiskEnumRecordDecode(rec, &back));
}

std::string Names(const DISK_LIST *list) {
    std::string out;
    for (; list != nullptr; list = list->pNext)
        out += std::string(out.empty() ? "" : " ") + list->pDiskInfo->szName;
    return out;
}

TEST(VELSDiskListPush, AppendsAtTheTail) {
    DISK_LIST *list = nullptr;
    VELSDiskListPush(&list, Disk("sda", 1));
    VELSDiskListPush(&list, Disk("sdb", 1));
    VELSDiskListPush(&list, nullptr);
    VELSDiskListPush(nullptr, nullptr);
    VELSDiskListPush(&list, Disk("sdc", 2));
    EXPECT_EQ(Names(list), "sda sdb sdc");
    VELSDiskListFree(list);
    VELSDiskListFree(nullptr);
}

int DropEunit(const DISK_LIST *node) {
    return node->pDiskInfo->location.container == DISK_CONTAINER_EUNIT;
}
int DropAll(const DISK_LIST *) {
    return 1;
}

TEST(VELSDiskListFilter, Cases) {
    struct Case {
        const char *disks; // name:container, ...
        DISK_LIST_PREDICATE predicate;
        int kept;
        const char *left;
    } cases[] = {
        {"sda:1 sdb:2 sdc:1", DropEunit, 2, "sda sdc"}, {"sda:2 sdb:2 sdc:1", DropEunit, 1, "sdc"},
        {"sda:1 sdb:1 sdc:2", DropEunit, 2, "sda sdb"}, {"sda:1 sdb:2", DropAll, 0, ""},
        {"sda:1 sdb:2", nullptr, 0, "sda sdb"},         {"", DropEunit, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.disks);
        DISK_LIST *list = nullptr;
        char name[8];
        int container;
        for (const char *p = c.disks; sscanf(p, "%7[^:]:%d", name, &container) == 2;) {
            VELSDiskListPush(&list, Disk(name, container));
            p = strchr(p, ' ');
            if (p == nullptr)
                break;
            ++p;
        }
        EXPECT_EQ(VELSDiskListFilter(&list, c.predicate), c.kept);
        EXPECT_EQ(Names(list), c.left);
        VELSDiskListFree(list);
    }
    EXPECT_EQ(VELSDiskListFilter(nullptr, DropAll), 0);
}

} // namespace
