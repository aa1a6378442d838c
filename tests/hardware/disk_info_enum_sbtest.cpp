// Disk records and the enumeration on fabricated sysfs trees in the sandbox, and the cache file
// written and read back through the appliance's paths.
#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk_info.h>
#include <velshw/disk_port.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vt = vels::test;

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// A disk of the fabricated /sys/block; an empty field leaves its file out.
struct SysDisk {
    const char *name, *size, *model, *blockSize, *state;
};

void Fabricate(const std::vector<SysDisk> &disks, const Settings &settings) {
    vt::WriteSettings("/etc.defaults/velsinfo.conf", settings);
    vt::FabricateSys("block");
    for (const SysDisk &d : disks) {
        std::string dir = std::string("block/") + d.name;
        vt::MkdirP("/sys/" + dir + "/device");
        if (*d.size)
            vt::WriteSysFile(dir + "/size", d.size);
        if (*d.model)
            vt::WriteSysFile(dir + "/device/model", d.model);
        if (*d.blockSize)
            vt::WriteSysFile(dir + "/queue/logical_block_size", d.blockSize);
        vt::WriteSysFile(dir + "/device/state", d.state);
    }
}

const Settings kInternal3 = {{"internalportcfg", "0x7"}, {"usbportcfg", "0x8"}};
const std::vector<SysDisk> kThree = {
    {"sda", "131072\n", "WD40EFRX-68N32N0  \n", "512\n", "offline\n"},
    {"sdb", "65536\n", "ST4000NE001\n", "4096\n", "offline\n"},
    {"sdc", "32768\n", "VELS SSD 240\n", "512\n", "offline\n"},
    {"sdd", "16384\n", "USB KEY\n", "512\n", "offline\n"},
};

std::string Names(const DISK_LIST *list) {
    std::string out;
    for (; list != nullptr; list = list->pNext)
        out += std::string(out.empty() ? "" : " ") + list->pDiskInfo->szName;
    return out;
}

TEST(VELSDiskInfoRead, NamePathAndPartition) {
    VELS_REQUIRE_SANDBOX();
    Fabricate(kThree, kInternal3);
    struct Case {
        const char *arg;
        int partition;
    } cases[] = {{"sda", 0}, {"/dev/sda", 0}, {"sda1", 1}, {"/dev/sda1", 1}, {"sda12", 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        DISK_INFO *raw = nullptr;
        ASSERT_EQ(VELSDiskInfoRead(c.arg, &raw), 1);
        velshw::DiskInfoPtr d(raw);
        EXPECT_STREQ(d->szName, "sda");
        EXPECT_STREQ(d->szPath, "/dev/sda");
        EXPECT_STREQ(d->szModel, "WD40EFRX-68N32N0");
        EXPECT_EQ(d->ullSize, 131072ULL * 512);
        EXPECT_EQ(d->logicalBlockSize, 512);
        EXPECT_EQ(d->location.index, 1);
        EXPECT_EQ(d->location.container, DISK_CONTAINER_INTERNAL);
        EXPECT_EQ(d->location.partition, c.partition);
        EXPECT_EQ(d->temperature, 0);
    }
}

TEST(VELSDiskInfoRead, SysfsFiles) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        SysDisk disk;
        int result;
        unsigned long long size;
        int blockSize;
        const char *message;
    } cases[] = {
        {{"sda", "", "M\n", "512\n", "running\n"}, -1, 0, 0, "Failed to open /sys/block/sda/size"},
        {{"sda", "x\n", "M\n", "512\n", "running\n"}, 1, 0, 512, nullptr},
        {{"sda", "10\n", "M\n", "", "running\n"},
         -1,
         0,
         0,
         "Fail to fopen [/sys/block/sda/queue/logical_block_size]"},
        {{"sda", "10\n", "", "4096\n", "running\n"}, 1, 5120, 4096, nullptr}, // no model: empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.disk.size) + "/" + c.disk.blockSize);
        Fabricate({c.disk}, kInternal3);
        DISK_INFO *raw = nullptr;
        EXPECT_EQ(VELSDiskInfoRead("sda", &raw), c.result);
        velshw::DiskInfoPtr d(raw);
        if (c.result == 1) {
            ASSERT_TRUE(d);
            EXPECT_EQ(d->ullSize, c.size);
            EXPECT_EQ(d->logicalBlockSize, c.blockSize);
        } else {
            EXPECT_FALSE(d);
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(vt::SyslogContains(c.message));
        }
    }
}

// A disk being erased keeps logical block size 0 (its queue is not read); one whose eraser has
// ended is read as usual.
TEST(VELSDiskInfoRead, SecureErasing) {
    VELS_REQUIRE_SANDBOX();
    Fabricate(kThree, kInternal3);
    pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    vt::WriteSettings("/tmp/diskerasingpid", {{"/dev/sda", std::to_string(getpid())},
                                              {"/dev/sdb", std::to_string(ended)}});
    DISK_INFO *a = nullptr, *b = nullptr;
    ASSERT_EQ(VELSDiskInfoRead("sda", &a), 1);
    ASSERT_EQ(VELSDiskInfoRead("sdb", &b), 1);
    velshw::DiskInfoPtr pa(a), pb(b);
    EXPECT_EQ(a->blSecureErasing, 1);
    EXPECT_EQ(a->logicalBlockSize, 0);
    EXPECT_EQ(b->blSecureErasing, 0);
    EXPECT_EQ(b->logicalBlockSize, 4096);
}

TEST(VELSDiskInfoEnum, PortTypes) {
    VELS_REQUIRE_SANDBOX();
    Fabricate(kThree, kInternal3);
    DISK_LIST *list = nullptr;
    EXPECT_EQ(VELSDiskInfoEnum(&list, DISK_PORT_TYPE_INTERNAL, nullptr), 3);
    EXPECT_EQ(VELSDiskInfoEnum(&list, DISK_PORT_TYPE_USB, nullptr), 1);
    EXPECT_EQ(VELSDiskInfoEnum(&list, DISK_PORT_TYPE_CACHE, nullptr), 0);
    velshw::DiskListPtr owner(list);
    EXPECT_EQ(Names(list), "sda sdb sdc sdd");
    for (const DISK_LIST *p = list; p != nullptr; p = p->pNext) // offline disks are not asked
        EXPECT_EQ(p->pDiskInfo->temperature, p->pNext == nullptr ? 0 : -1) << p->pDiskInfo->szName;
}

TEST(VELSDiskInfoEnum, NoInternalDisks) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        Settings settings;
        int result;
    } cases[] = {
        {{{"internalportcfg", "0x0"}, {"usbportcfg", "0xf"}, {"podunit", "yes"}}, 0},
        {{{"internalportcfg", "0x0"}, {"usbportcfg", "0xf"}}, -1},
    };
    // Flags are read once per process: each case in a child of its own.
    for (const Case &c : cases) {
        pid_t pid = fork();
        if (pid == 0) {
            Fabricate(kThree, c.settings);
            DISK_LIST *list = nullptr;
            int n = VELSDiskInfoEnum(&list, DISK_PORT_TYPE_INTERNAL, nullptr);
            _exit(n == c.result && list == nullptr ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.result;
    }
}

TEST(VELSDiskInfoEnumByContainer, OrderAndFailure) {
    VELS_REQUIRE_SANDBOX();
    Fabricate(kThree, kInternal3);
    DISK_ENUM_SELECTION usbFirst = {1, DISK_CONTAINER_EXTERNAL | DISK_CONTAINER_INTERNAL};
    DISK_LIST *list = nullptr;
    EXPECT_EQ(VELSDiskInfoEnumByContainer(&usbFirst, &list), 4);
    velshw::DiskListPtr owner(list);
    EXPECT_EQ(Names(list), "sda sdb sdc sdd"); // internal before external, whatever the mask
}

constexpr const char *kCache = "/tmp/enumlist_det";

TEST(VELSDiskInfoEnumSave, WritesTheCacheThroughAFreshName) {
    VELS_REQUIRE_SANDBOX();
    Fabricate(kThree, kInternal3);
    // A link planted at the old temporary name is not written through.
    vt::WriteFile("/etc/victim", "keep");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/enumlist_det.tmp"), 0);
    DiskHibernationFilter quiet = {DISK_HIBERNATION_NO_TEMPERATURE, nullptr, nullptr};
    ASSERT_EQ(VELSDiskInfoEnumSave(&quiet), 0);
    EXPECT_EQ(vt::ReadFile("/etc/victim"), "keep");
    struct stat st {};
    ASSERT_EQ(lstat(kCache, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 4 * DISK_ENUM_RECORD_SIZE);
    std::string data = vt::ReadFile(kCache);
    // Port-type order: internal, ..., USB.
    EXPECT_STREQ(data.c_str() + 20, "sda");
    EXPECT_STREQ(data.c_str() + size_t{3} * DISK_ENUM_RECORD_SIZE + 20, "sdd");
    for (const std::string &name : vt::ListDir("/tmp"))
        EXPECT_EQ(name.rfind("enumlist_det.", 0) == 0 && name != "enumlist_det.tmp", false) << name;
}

TEST(VELSDiskInfoEnumSave, FailuresAreReported) {
    VELS_REQUIRE_SANDBOX();
    Fabricate(kThree, kInternal3);
    DiskHibernationFilter quiet = {DISK_HIBERNATION_NO_TEMPERATURE, nullptr, nullptr};
    // The rename fails onto a directory: the count, not 0, and no temporary file left.
    ASSERT_EQ(mkdir(kCache, 0755), 0);
    EXPECT_EQ(VELSDiskInfoEnumSave(&quiet), 4);
    EXPECT_TRUE(vt::SyslogContains("Failed to rename"));
    ASSERT_EQ(rmdir(kCache), 0);
    // A write that fails (file size limit) is reported the same way.
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(VELSDiskInfoEnumSave(&quiet) == 4 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(vt::FileExists(kCache));
    EXPECT_TRUE(vt::SyslogContains("fail to save enumlist: cannot write"));
    for (const std::string &name : vt::ListDir("/tmp"))
        EXPECT_NE(name.rfind("enumlist_det", 0), 0u) << name;
}

// A process whose command line holds "scemd", standing in for the hardware daemon.
struct Scemd {
    pid_t pid;
    Scemd() {
        pid = fork();
        if (pid == 0) {
            execl("/bin/sleep", "scemd", "600", static_cast<char *>(nullptr));
            _exit(127);
        }
        usleep(100 * 1000);
    }
    ~Scemd() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

TEST(VELSDiskInfoEnumCached, CacheOrLive) {
    VELS_REQUIRE_SANDBOX();
    Fabricate(kThree, kInternal3);
    DiskHibernationFilter quiet = {DISK_HIBERNATION_NO_TEMPERATURE, nullptr, nullptr};
    ASSERT_EQ(VELSDiskInfoEnumSave(&quiet), 0);
    std::string good = vt::ReadFile(kCache);
    // Only sdb in the cache, with a model the live disks do not have.
    std::string sdb = good.substr(DISK_ENUM_RECORD_SIZE, DISK_ENUM_RECORD_SIZE);
    sdb.replace(164, 6, "CACHED");
    Scemd daemon;
    DISK_ENUM_SELECTION internal = {1, DISK_CONTAINER_INTERNAL};
    struct Case {
        const char *what;
        std::string content;
        bool link;
        uid_t owner;
        const char *names;
        bool fromCache;
        mode_t mode = 0644;
    } cases[] = {
        {"cache", sdb, false, 0, "sdb", true},
        {"311 bytes: live", sdb.substr(0, 311), false, 0, "sda sdb sdc", false},
        {"outside the mask: live", good.substr(size_t{3} * DISK_ENUM_RECORD_SIZE), false, 0,
         "sda sdb sdc", false},
        {"another user's file: live", sdb, false, 1000, "sda sdb sdc", false},
        {"a world-writable file: live", sdb, false, 0, "sda sdb sdc", false, 0666},
        {"a link: live", sdb, true, 0, "sda sdb sdc", false},
        {"damaged: live", sdb.substr(0, 40) + std::string(272, 'x'), false, 0, "sda sdb sdc",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kCache);
        unlink("/tmp/cache-target");
        if (c.link) {
            vt::WriteFile("/tmp/cache-target", c.content);
            ASSERT_EQ(symlink("/tmp/cache-target", kCache), 0);
        } else {
            vt::WriteFile(kCache, c.content);
            ASSERT_EQ(chown(kCache, c.owner, c.owner), 0);
            ASSERT_EQ(chmod(kCache, c.mode), 0);
        }
        DISK_LIST *list = nullptr;
        EXPECT_EQ(VELSDiskInfoEnumCached(&internal, &list),
                  static_cast<int>((strlen(c.names) + 1) / 4));
        velshw::DiskListPtr owner(list);
        EXPECT_EQ(Names(list), c.names);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::string(list->pDiskInfo->szModel).rfind("CACHED", 0) == 0, c.fromCache);
    }
    EXPECT_EQ(VELSDiskInfoEnumCached(&internal, nullptr), -1);
}

} // namespace
