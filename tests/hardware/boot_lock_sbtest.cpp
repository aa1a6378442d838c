// The boot lock and the boot-partition mounts, inside the appliance sandbox: real ext2 loop
// devices as "/dev/velsboot1" and "/dev/velsboot2", the real semaphore (the sandbox has its own
// IPC namespace) and the install reference count as a FIFO whose bytes the test counts.
#include "support/files.h"
#include "support/kernel.h"
#include "support/loopdev.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/boot_lock.h>
#include <velshw/mount_point.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace vt = vels::test;

namespace {

constexpr key_t kKey = 0x09335808;
constexpr const char *kFlag = "/proc/sys/kernel/vels_install_flag";
bool gFailSetval = false;

} // namespace

// Lets a test make SETVAL fail right after the library created the set; everything else goes
// to the C library.
extern "C" int semctl(int id, int num, int cmd, ...) noexcept {
    using Real = int (*)(int, int, int, ...);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "semctl"));
    unsigned long arg = 0;
    if (cmd == SETVAL || cmd == GETALL || cmd == SETALL || cmd == IPC_STAT || cmd == IPC_SET ||
        cmd == IPC_INFO || cmd == SEM_INFO || cmd == SEM_STAT) {
        va_list ap;
        va_start(ap, cmd);
        arg = va_arg(ap, unsigned long);
        va_end(ap);
    }
    if (cmd == SETVAL && gFailSetval) {
        errno = ERANGE;
        return -1;
    }
    return real(id, num, cmd, arg);
}

namespace {

// The semaphore's value, or -1 when the set does not exist.
int SemValue() {
    int id = semget(kKey, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

// The kernel's reference count stand-in: a FIFO at the flag's path; every "1" written raises the
// count, every "0" lowers it, anything else is a fault.
class InstallCount {
  public:
    InstallCount() {
        vt::FabricateProcSysKernel();
        if (mkfifo(kFlag, 0666) != 0)
            throw std::system_error(errno, std::generic_category(), kFlag);
        fd_ = open(kFlag, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), kFlag);
    }
    ~InstallCount() { close(fd_); }
    int Count() {
        char buf[256];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof(buf))) > 0)
            for (ssize_t i = 0; i < n; ++i)
                count_ += buf[i] == '1' ? 1 : buf[i] == '0' ? -1 : 1000;
        return count_;
    }

  private:
    int fd_ = -1;
    int count_ = 0;
};

std::string MakeTree(const std::string &dir, const std::string &marker) {
    vt::WriteFile(dir + "/marker", marker);
    return dir;
}

// Both boot partitions with a marker file each, plus a blank device that mounts as nothing.
struct BootDevices {
    vt::TempDir trees;
    vt::LoopImage one{vt::LoopImageOptions{8, "ext2", "/dev/velsboot1", "",
                                           MakeTree(trees / "one", "one"), "", false}};
    vt::LoopImage two{vt::LoopImageOptions{8, "ext2", "/dev/velsboot2", "",
                                           MakeTree(trees / "two", "two"), "", false}};
    vt::LoopImage blank{vt::LoopImageOptions{8, "", "/dev/velsblank", "", "", "", false}};
};

std::string Mounted() {
    return vt::FileExists("/tmp/bootmnt/marker") ? vt::ReadFile("/tmp/bootmnt/marker") : "";
}

} // namespace

TEST(BootLock, FirstUseCreatesTheSetFreeAndFindsItAgain) {
    VELS_REQUIRE_SANDBOX();
    ASSERT_EQ(SemValue(), -1);
    EXPECT_EQ(VELSBootSemGet(nullptr), 0);
    int id = -1, again = -2;
    ASSERT_EQ(VELSBootSemGet(&id), 1);
    EXPECT_EQ(SemValue(), 1);
    ASSERT_EQ(VELSBootSemGet(&again), 1);
    EXPECT_EQ(again, id);
    EXPECT_EQ(SemValue(), 1);
}

TEST(BootLock, FailedSetvalRemovesTheNewSet) {
    VELS_REQUIRE_SANDBOX();
    int id = -1;
    gFailSetval = true;
    EXPECT_EQ(VELSBootSemGet(&id), 0);
    gFailSetval = false;
    EXPECT_EQ(id, -1);
    EXPECT_EQ(SemValue(), -1) << "a set left at 0 would block every later mount";
    ASSERT_EQ(VELSBootSemGet(&id), 1);
    EXPECT_EQ(SemValue(), 1);
}

// The semaphore's value and the reference count after every step of the orders of mounts and
// unmounts the callers make, also the unpaired ones.
TEST(BootLock, ValueAndCountAfterEveryOrderOfMountsAndUnmounts) {
    VELS_REQUIRE_SANDBOX();
    BootDevices devices;
    InstallCount count;
    int id;
    ASSERT_EQ(VELSBootSemGet(&id), 1);

    const std::map<std::string, std::function<int()>> ops = {
        {"M1", [] { return VELSBootPartition1Mount(); }},
        {"U1", [] { return VELSBootPartition1Umount(); }},
        {"M2", [] { return VELSBootPartition2Mount(); }},
        {"U2", [] { return VELSBootPartition2Umount(); }},
        {"Mx", [] { return VELSBootMountCtl("/dev/velsblank", 1); }},
    };
    struct Step {
        const char *op;
        int result;
        int value; // semaphore
        int count; // reference count
        const char *mounted;
    };
    const std::vector<std::vector<Step>> orders = {
        {{"M2", 0, 0, 1, "two"}, {"U2", 0, 1, 0, ""}},
        {{"U2", 0, 1, 0, ""}},                                              // nothing mounted
        {{"M1", 0, 0, 1, "one"}, {"U1", 0, 1, 0, ""}, {"U1", 0, 1, 0, ""}}, // double unmount
        {{"Mx", -1, 1, 0, ""}, {"U2", 0, 1, 0, ""}},                        // failed mount, unmount
        {{"M2", 0, 0, 1, "two"}, {"M2", -1, 0, 1, "two"}, {"U2", 0, 1, 0, ""}, {"U2", 0, 1, 0, ""}},
        {{"M2", 0, 0, 1, "two"}, {"Mx", -1, 0, 1, "two"}, {"U2", 0, 1, 0, ""}},
        {{"M2", 0, 0, 1, "two"}, {"U2", 0, 1, 0, ""}, {"M1", 0, 0, 1, "one"}, {"U1", 0, 1, 0, ""}},
    };
    for (size_t o = 0; o < orders.size(); ++o) {
        std::string done;
        for (const Step &s : orders[o]) {
            done += std::string(done.empty() ? "" : " ") + s.op;
            EXPECT_EQ(ops.at(s.op)(), s.result) << done;
            EXPECT_EQ(SemValue(), s.value) << done;
            EXPECT_EQ(count.Count(), s.count) << done;
            EXPECT_EQ(Mounted(), s.mounted) << done;
        }
    }
    EXPECT_TRUE(vt::SyslogContainsInOrder(
        {"boot/boot_lock(", "): failed to mount boot device /dev/velsblank /tmp/bootmnt (errno:"}));
    // A mount over a mounted partition fails with EBUSY, silently.
    EXPECT_FALSE(vt::SyslogContains("failed to mount boot device /dev/velsboot2"));
}

TEST(BootLock, WithoutTheCountFileTheMountGoesAheadUnlockedAndTheUnmountPostsNothing) {
    VELS_REQUIRE_SANDBOX();
    BootDevices devices;
    vt::FabricateProcSysKernel(); // no install flag
    EXPECT_EQ(VELSBootPartition2Mount(), 0);
    EXPECT_EQ(Mounted(), "two");
    EXPECT_EQ(SemValue(), 1) << "the wait gives the semaphore back";
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(Mounted(), "");
    EXPECT_TRUE(vt::SyslogContainsInOrder(
        {"boot/boot_lock(", "): failed to open /proc/sys/kernel/vels_install_flag"}));
}

TEST(BootLock, OnlyTheHolderReleasesNotAForkedChild) {
    VELS_REQUIRE_SANDBOX();
    BootDevices devices;
    InstallCount count;
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    pid_t child = fork();
    if (child == 0)
        _exit(VELSBootLockSignal() == 1 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(SemValue(), 0);
    EXPECT_EQ(count.Count(), 1);
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(count.Count(), 0);
}

TEST(BootLock, SecondProcessWaitsUntilTheFirstUnmountsAndItsEndGivesTheLockBack) {
    VELS_REQUIRE_SANDBOX();
    BootDevices devices;
    InstallCount count;
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        int r = VELSBootPartition1Mount();
        char c = r == 0 ? 'm' : 'f';
        (void)!write(pipefd[1], &c, 1);
        _exit(0); // ends holding the lock: SEM_UNDO gives it back
    }
    close(pipefd[1]);
    struct pollfd p = {pipefd[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 500), 0) << "the second mount must wait for the lock";
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
    ASSERT_EQ(poll(&p, 1, 20000), 1);
    char c = 0;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    EXPECT_EQ(c, 'm');
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipefd[0]);
    EXPECT_EQ(Mounted(), "one");
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(count.Count(), 1) << "the child raised it and never lowered it";
    umount("/tmp/bootmnt");
}

// Under the ali-VXO flag the boot partitions are "/dev/sda1" and "/dev/sda2"; the EFI variant
// mounts partition 1 at "/boot/efi". Each pair leaves the lock free again.
TEST(BootLock, AliUnitsMountTheirOwnPartitionsAndTheEfiPointTakesPartitionOne) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"ali_vxo", "yes"}});
    BootDevices devices; // the usual names, which must not be used here
    vt::TempDir trees;
    vt::LoopImage sda1{vt::LoopImageOptions{8, "ext2", "/dev/sda1", "",
                                            MakeTree(trees / "a1", "ali1"), "", false}};
    vt::LoopImage sda2{vt::LoopImageOptions{8, "ext2", "/dev/sda2", "",
                                            MakeTree(trees / "a2", "ali2"), "", false}};
    InstallCount count;
    auto efi = [] {
        return vt::FileExists("/boot/efi/marker") ? vt::ReadFile("/boot/efi/marker") : "";
    };
    struct Step {
        const char *what;
        std::function<int()> op;
        std::string atBootmnt;
        std::string atEfi;
    };
    const std::vector<Step> steps = {
        {"partition 2", VELSBootPartition2Mount, "ali2", ""},
        {"unmount 2", VELSBootPartition2Umount, "", ""},
        {"partition 1", VELSBootPartition1Mount, "ali1", ""},
        {"unmount 1", VELSBootPartition1Umount, "", ""},
        {"efi", [] { return VELSBootEfiMountCtl(1); }, "", "ali1"},
        {"efi unmount", [] { return VELSBootEfiMountCtl(0); }, "", ""},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &s = steps[i];
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.op(), 0);
        EXPECT_EQ(Mounted(), s.atBootmnt);
        EXPECT_EQ(efi(), s.atEfi);
        const bool held = i % 2 == 0;
        EXPECT_EQ(SemValue(), held ? 0 : 1);
        EXPECT_EQ(count.Count(), held ? 1 : 0);
    }
}

namespace {

// What a local user may have left at a mount point before the mount: the mount must land on a
// root-owned directory at that very path, and nothing is written through what was planted.
struct PlantCase {
    const char *name;
    std::function<void(const std::string &point, const std::string &elsewhere)> plant;
};

[[maybe_unused]] void PrintTo(const PlantCase &c, std::ostream *os) {
    *os << c.name;
}

bool MountedAt(const std::string &point) {
    for (const auto &line : vt::ReadLines("/proc/self/mounts")) {
        std::istringstream in(line);
        std::string source, target;
        in >> source >> target;
        if (target == point)
            return true;
    }
    return false;
}

size_t MountsAt(const std::string &point) {
    size_t n = 0;
    for (const auto &line : vt::ReadLines("/proc/self/mounts")) {
        std::istringstream in(line);
        std::string source, target;
        in >> source >> target;
        n += target == point ? 1 : 0;
    }
    return n;
}

void ChownOrThrow(const std::string &path) {
    if (lchown(path.c_str(), 1000, 1000) != 0)
        throw std::system_error(errno, std::generic_category(), path);
}

class BootDeviceMount : public testing::TestWithParam<PlantCase> {};

TEST_P(BootDeviceMount, PlantedEntryIsReplacedByARootDirectory) {
    VELS_REQUIRE_SANDBOX();
    BootDevices devices;
    InstallCount count;
    const std::string elsewhere = "/tmp/elsewhere";
    vt::MkdirP(elsewhere);
    ChownOrThrow(elsewhere);
    for (const auto &[point, mount] : std::vector<std::pair<std::string, std::function<int()>>>{
             {"/tmp/bootmnt", [] { return VELSBootPartition2Mount(); }},
             {"/boot/efi", [] { return VELSBootEfiMountCtl(1); }}}) {
        SCOPED_TRACE(point);
        vt::MkdirP(point.substr(0, point.rfind('/')));
        GetParam().plant(point, elsewhere);

        EXPECT_EQ(mount(), 0);
        struct stat st {};
        ASSERT_EQ(lstat(point.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_TRUE(MountedAt(point));
        EXPECT_FALSE(MountedAt(elsewhere));
        EXPECT_FALSE(vt::FileExists(elsewhere + "/marker"));
        // A planted directory is moved aside: nothing in it is followed or removed.
        EXPECT_EQ(vt::FileExists(elsewhere + "/kept"),
                  std::string(GetParam().name) == "AnotherUsersDirectoryWithALinkInside");

        if (point == "/tmp/bootmnt")
            VELSBootPartition2Umount();
        else
            VELSBootEfiMountCtl(0);
        EXPECT_FALSE(MountedAt(point));
        rmdir(point.c_str());
    }
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(count.Count(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(hardware, BootDeviceMount, testing::Values(
    PlantCase{"LinkToAnotherDirectory", [](const std::string &p, const std::string &e) { ASSERT_EQ(symlink(e.c_str(), p.c_str()), 0); }},
    PlantCase{"DanglingLink", [](const std::string &p, const std::string &) { ASSERT_EQ(symlink("/tmp/nowhere", p.c_str()), 0); }},
    PlantCase{"RegularFile", [](const std::string &p, const std::string &) { vt::WriteFile(p, "x"); }},
    PlantCase{"AnotherUsersDirectory", [](const std::string &p, const std::string &) { vt::MkdirP(p + "/inside"); ChownOrThrow(p); ChownOrThrow(p + "/inside"); }},
    PlantCase{"AnotherUsersDirectoryWithALinkInside", [](const std::string &p, const std::string &e) { vt::MkdirP(p); ASSERT_EQ(symlink(e.c_str(), (p + "/link").c_str()), 0); ChownOrThrow(p); vt::WriteFile(e + "/kept", "kept"); }},
    PlantCase{"RootDirectory", [](const std::string &p, const std::string &) { vt::MkdirP(p); }}),
    [](const testing::TestParamInfo<PlantCase> &tp) { return std::string(tp.param.name); });
// clang-format on

} // namespace

// Every mounter of the boot device takes the lock first: what is mounted at the mount point once
// the lock is ours was left by a holder that ended without unmounting. It is taken down (all of
// it, stacked mounts too) and the mount goes ahead; the unmount leaves nothing behind.
TEST(BootMountCtl, StaleMountUnderTheLockIsTakenDown) {
    VELS_REQUIRE_SANDBOX();
    BootDevices devices;
    InstallCount count;
    vt::MkdirP("/tmp/bootmnt");
    ASSERT_EQ(mount("/dev/velsboot2", "/tmp/bootmnt", "ext2", 0, nullptr), 0) << strerror(errno);
    ASSERT_EQ(mount("/dev/velsboot1", "/tmp/bootmnt", "ext2", 0, nullptr), 0) << strerror(errno);

    EXPECT_EQ(VELSBootPartition2Mount(), 0);
    EXPECT_EQ(MountsAt("/tmp/bootmnt"), 1u);
    EXPECT_EQ(Mounted(), "two");
    EXPECT_TRUE(vt::SyslogContainsInOrder(
        {"boot/boot_lock(", "): stale mount at /tmp/bootmnt, unmounting it"}));
    // A mount of this process's own, while it holds the lock, is not stale.
    EXPECT_EQ(VELSBootPartition2Mount(), -1);
    EXPECT_EQ(MountsAt("/tmp/bootmnt"), 1u);
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
    EXPECT_EQ(MountsAt("/tmp/bootmnt"), 0u);
    EXPECT_EQ(SemValue(), 1);
    EXPECT_EQ(count.Count(), 0);
}

// Something mounted at the point that is not a root directory is not ours to take apart: the
// preparation fails and leaves it as it is.
TEST(MountPointPrepare, ForeignMountIsLeftAlone) {
    VELS_REQUIRE_SANDBOX();
    const std::string point = "/tmp/point";
    vt::MkdirP(point);
    ASSERT_EQ(mount("tmpfs", point.c_str(), "tmpfs", 0, "uid=1000,mode=0755"), 0)
        << strerror(errno);
    vt::WriteFile(point + "/theirs", "theirs");

    EXPECT_EQ(VELSMountPointPrepare(point.c_str()), -1);
    EXPECT_EQ(VELSMountPointMounted(point.c_str()), 1);
    EXPECT_EQ(vt::ReadFile(point + "/theirs"), "theirs");
    umount2(point.c_str(), MNT_DETACH);
}
