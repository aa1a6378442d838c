// The enumeration cache file read back in the sandbox, and the secure-erase test that every
// record read back goes through.
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk_info.h>
#include <vlibc/error.h>

#include "disk/velshw_disk_enum_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

constexpr const char *kCache = "/tmp/enumlist_det";

std::string Record(const char *name, int container, int temperature = 30) {
    DISK_INFO d;
    memset(&d, 0, sizeof(d));
    d.location = {1, container, 0, 0, -1};
    snprintf(d.szName, sizeof(d.szName), "%s", name);
    snprintf(d.szPath, sizeof(d.szPath), "/dev/%s", name);
    snprintf(d.szModel, sizeof(d.szModel), "MODEL %s", name);
    d.temperature = temperature;
    d.logicalBlockSize = 4096;
    unsigned char rec[DISK_ENUM_RECORD_SIZE];
    velshw::DiskEnumRecordEncode(d, rec);
    return std::string(reinterpret_cast<const char *>(rec), sizeof(rec));
}

// The pid of a process that has ended.
int EndedPid() {
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status;
    waitpid(pid, &status, 0);
    return pid;
}

int Read(const std::string &content, int mask, std::string *names, DISK_LIST **keep = nullptr) {
    vt::WriteFile(kCache, content);
    int fd = open(kCache, O_RDONLY | O_CLOEXEC);
    DISK_LIST *list = nullptr;
    int n = velshw::DiskEnumCacheRead(fd, mask, &list);
    close(fd);
    names->clear();
    for (DISK_LIST *p = list; p != nullptr; p = p->pNext)
        *names += std::string(names->empty() ? "" : " ") + p->pDiskInfo->szName;
    if (keep != nullptr)
        *keep = list;
    else
        VELSDiskListFree(list);
    return n;
}

TEST(DiskEnumCacheRead, Files) {
    VELS_REQUIRE_SANDBOX();
    std::string three = Record("sda", DISK_CONTAINER_INTERNAL) +
                        Record("sdb", DISK_CONTAINER_EUNIT) + Record("sdc", DISK_CONTAINER_SYSD);
    std::string bad = Record("sdb", DISK_CONTAINER_INTERNAL);
    bad.replace(36, 8, "/dev/sdz"); // a path that is not its name's
    struct Case {
        const char *what;
        std::string content;
        int mask, result;
        const char *names;
    } cases[] = {
        {"all", three, -1, 3, "sda sdb sdc"},
        {"mask", three, DISK_CONTAINER_INTERNAL | DISK_CONTAINER_SYSD, 2, "sda sdc"},
        {"nothing selected", three, DISK_CONTAINER_CACHE, 0, ""},
        {"empty", "", -1, 0, ""},
        {"311 bytes count as empty", three.substr(0, 311), -1, 0, ""},
        {"remainder ignored", three + "xyz", -1, 3, "sda sdb sdc"},
        {"damaged record", Record("sda", 1) + bad, -1, -2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string names;
        EXPECT_EQ(Read(c.content, c.mask, &names), c.result);
        EXPECT_EQ(names, c.names);
    }
    EXPECT_TRUE(vt::SyslogContains("damaged record 1 in /tmp/enumlist_det"));
}

TEST(DiskEnumCacheRead, ErasingFlagIsWorkedOutAgain) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/tmp/diskerasingpid", {{"/dev/sda", std::to_string(getpid())},
                                              {"/dev/sdb", std::to_string(EndedPid())}});
    DISK_LIST *list = nullptr;
    std::string names;
    ASSERT_EQ(Read(Record("sda", 1) + Record("sdb", 1), -1, &names, &list), 2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pDiskInfo->blSecureErasing, 1);
    EXPECT_EQ(list->pNext->pDiskInfo->blSecureErasing, 0);
    EXPECT_EQ(list->pDiskInfo->logicalBlockSize, 4096); // as stored
    VELSDiskListFree(list);
}

TEST(VELSDiskIsSecureErasing, Cases) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/tmp/diskerasingpid", {{"/dev/sda", std::to_string(getpid())},
                                              {"/dev/sdb", std::to_string(EndedPid())},
                                              {"/dev/sdc", ""},
                                              {"/dev/sdd", "12abc"},
                                              {"/dev/sde", "-1"}});
    struct Case {
        const char *path;
        int erasing;
    } cases[] = {
        {"/dev/sda", 1}, {"/dev/sdb", 0}, {"/dev/sdc", 0}, {"/dev/sdd", 0},
        {"/dev/sde", 0}, {"/dev/sdf", 0}, {"sda", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(VELSDiskIsSecureErasing(c.path), c.erasing);
    }
    EXPECT_EQ(VELSDiskIsSecureErasing(nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    unlink("/tmp/diskerasingpid");
    EXPECT_EQ(VELSDiskIsSecureErasing("/dev/sda"), 0);
    // Only root's own file in /tmp counts: not one anyone may write, not a link.
    vt::WriteSettings("/tmp/diskerasingpid", {{"/dev/sda", std::to_string(getpid())}}, 0666);
    ASSERT_EQ(chmod("/tmp/diskerasingpid", 0666), 0);
    EXPECT_EQ(VELSDiskIsSecureErasing("/dev/sda"), 0);
    unlink("/tmp/diskerasingpid");
    vt::WriteSettings("/var/diskerasingpid", {{"/dev/sda", std::to_string(getpid())}});
    ASSERT_EQ(symlink("/var/diskerasingpid", "/tmp/diskerasingpid"), 0);
    EXPECT_EQ(VELSDiskIsSecureErasing("/dev/sda"), 0);
}

} // namespace
