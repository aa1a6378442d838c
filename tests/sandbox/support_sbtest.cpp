// The test-support helpers, inside the appliance sandbox.
#include "support/appliance.h"
#include "support/files.h"
#include "support/kernel.h"
#include "support/loopdev.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <syslog.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

constexpr long kExt2Magic = 0xEF53; // ext2 and ext4 share it

// The mount source and type at `target` in /proc/self/mountinfo, if something is mounted there.
std::optional<std::pair<std::string, std::string>> MountAt(const std::string &target) {
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point;
        fields >> id >> parent >> devno >> root >> point;
        if (point != target)
            continue;
        std::string tok;
        while (fields >> tok && tok != "-") {
        }
        std::string type, source;
        fields >> type >> source;
        return std::make_pair(source, type);
    }
    return std::nullopt;
}

// Whether `loop` is still attached to `image` (other sandboxes may reuse the device at once).
bool LoopAttached(const std::string &loop, const std::string &image) {
    int fd = open(loop.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    loop_info64 info{};
    bool attached = ioctl(fd, LOOP_GET_STATUS64, &info) == 0 &&
                    image == reinterpret_cast<const char *>(info.lo_file_name);
    close(fd);
    return attached;
}

} // namespace

TEST(TestSupport, LoopImageIsARealDeviceUnderTheChosenNameAndGoesAwayCompletely) {
    VELS_REQUIRE_SANDBOX();
    std::string loop, image;
    {
        vt::LoopImage img("/dev/md0", 24, "ext4", "/volume1");
        loop = img.loop_device();
        image = img.image();
        EXPECT_TRUE(LoopAttached(loop, image));
        struct stat st;
        ASSERT_EQ(stat("/dev/md0", &st), 0);
        EXPECT_TRUE(S_ISBLK(st.st_mode));
        EXPECT_EQ(st.st_rdev, img.dev());

        int fd = open("/dev/md0", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        unsigned long long size = 0;
        EXPECT_EQ(ioctl(fd, BLKGETSIZE64, &size), 0);
        close(fd);
        EXPECT_EQ(size, 24ull << 20);

        auto m = MountAt("/volume1");
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->first, "/dev/md0");
        EXPECT_EQ(m->second, "ext4");
        struct statfs fs;
        ASSERT_EQ(statfs("/volume1", &fs), 0);
        EXPECT_EQ(fs.f_type, kExt2Magic);
        vt::WriteFile("/volume1/data", "kept on the image");
        img.Unmount();
        EXPECT_FALSE(vt::FileExists("/volume1/data"));
        img.Mount("/mnt/again");
        EXPECT_EQ(vt::ReadFile("/mnt/again/data"), "kept on the image");
    }
    EXPECT_FALSE(MountAt("/mnt/again").has_value());
    EXPECT_FALSE(vt::FileExists("/dev/md0"));
    EXPECT_FALSE(LoopAttached(loop, image));
}

TEST(TestSupport, LoopImageDetachesWhenTheTestThrowsMidway) {
    VELS_REQUIRE_SANDBOX();
    std::string loop, image;
    try {
        vt::LoopImage img("/dev/velsboot1", 8, "ext2", "/mnt/boot");
        loop = img.loop_device();
        image = img.image();
        throw std::runtime_error("a failing test");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(MountAt("/mnt/boot").has_value());
    EXPECT_FALSE(LoopAttached(loop, image));
    EXPECT_FALSE(vt::FileExists(image));
    EXPECT_FALSE(vt::FileExists("/dev/velsboot1"));
}

TEST(TestSupport, LoopImageFilledFromADirectory) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile("/tmp/tree/etc/VERSION", "buildnumber=\"1\"\n");
    vt::LoopImageOptions o;
    o.size_mb = 8;
    o.fstype = "ext2";
    o.device = "/dev/velsboot2";
    o.mount_point = "/mnt/b2";
    o.populate_from = "/tmp/tree";
    vt::LoopImage img(o);
    EXPECT_EQ(vt::ReadFile("/mnt/b2/etc/VERSION"), "buildnumber=\"1\"\n");
    EXPECT_EQ(MountAt("/mnt/b2")->second, "ext2");
}

TEST(TestSupport, SyslogLinesAreTheMessagesAsSent) {
    VELS_REQUIRE_SANDBOX();
    openlog("updater", LOG_CONS, LOG_USER);
    syslog(LOG_ERR, "main.cpp:12 first %d", 1);
    syslog(LOG_WARNING, "main.cpp:13 second");
    closelog();
    std::vector<std::string> lines = vt::SyslogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("<11>", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" updater: main.cpp:12 first 1"), std::string::npos) << lines[0];
    EXPECT_TRUE(vt::SyslogContains("updater: main.cpp:13 second"));
    EXPECT_FALSE(vt::SyslogContains("never sent"));
}

TEST(TestSupport, KernelFilesAreFabricatedAndTheRealOnesStayReadOnly) {
    VELS_REQUIRE_SANDBOX();
    int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(errno, EROFS);

    vt::WriteKernelFile("vels_flag", "1\n");
    EXPECT_EQ(vt::ReadFile("/proc/sys/kernel/vels_flag"), "1\n");
    EXPECT_FALSE(vt::FileExists("/proc/sys/kernel/pid_max")); // a fresh tree

    vt::FabricateSys("block/sda");
    vt::WriteSysFile("block/sda/size", "1024\n");
    vt::WriteSysFile("class/net/eth0/address", "00:11:32:00:00:01\n");
    EXPECT_EQ(vt::ReadFile("/sys/block/sda/size"), "1024\n");
    EXPECT_EQ(vt::ReadFile("/sys/class/net/eth0/address"), "00:11:32:00:00:01\n");
}

TEST(TestSupport, SettingsAndRunAndStandins) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/VERSION", {{"majorversion", "7"}, {"buildnumber", "42"}});
    EXPECT_EQ(vt::ReadFile("/etc.defaults/VERSION"), "majorversion=\"7\"\nbuildnumber=\"42\"\n");

    vt::RunResult r = vt::RunProgram({"sh", "-c", "read x; echo out$x; echo err$V >&2; exit 3"},
                                     {{"V", "1"}}, "in\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "outin\n");
    EXPECT_EQ(r.err, "err1\n");
    EXPECT_EQ(vt::RunProgram({"/nonexistent/tool"}).status, 127);

    vt::InstallStandin("recorder", "/sbin/reboot");
    EXPECT_EQ(vt::RunProgram({"/sbin/reboot", "-f", "a b"}).status, 0);
    EXPECT_EQ(vt::RunProgram({"/sbin/reboot"}, {{"VELS_STANDIN_STATUS", "4"}}).status, 4);
    auto calls = vt::StandinCalls("reboot");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-f", "a b"}));
    EXPECT_TRUE(calls[1].args.empty());
}

TEST(TestSupport, HelpersRefuseToTouchTheHost) {
    if (vt::InSandbox()) {
        // Pretend to be outside: the marker is still there but the variable is gone.
        unsetenv("VELS_SANDBOX");
        EXPECT_THROW(vt::LoopImage("/dev/md0", 8), std::logic_error);
        EXPECT_THROW(vt::WriteKernelFile("x", "1"), std::logic_error);
        EXPECT_THROW(vt::InstallStandin("recorder", "/sbin/reboot"), std::logic_error);
        setenv("VELS_SANDBOX", "1", 1);
    } else {
        EXPECT_THROW(vt::FabricateSys("block"), std::logic_error);
    }
}

TEST(TestSupport, GeneratedApplianceHasItsPartitionsAndUpdate) {
    VELS_REQUIRE_SANDBOX();
    vt::MakeAppliance({"--running-build", "42100"});
    for (const char *dev : {"/dev/md0", "/dev/velsboot1", "/dev/velsboot2"}) {
        struct stat st;
        ASSERT_EQ(stat(dev, &st), 0) << dev;
        EXPECT_TRUE(S_ISBLK(st.st_mode)) << dev;
    }
    EXPECT_EQ(MountAt("/volume1")->first, "/dev/md2");
    EXPECT_NE(vt::ReadFile("/etc.defaults/VERSION").find("buildnumber=\"42100\""),
              std::string::npos);
    // A real xz-compressed tar whose listing holds the new system's version file.
    vt::RunResult tar = vt::RunProgram({"tar", "-tJf", std::string(vt::kUpdateDir) + "/hda1.tgz"});
    EXPECT_EQ(tar.status, 0) << tar.err;
    EXPECT_NE(tar.out.find("./etc.defaults/VERSION"), std::string::npos);
    // The updater under test runs from the update directory.
    vt::RunResult h = vt::RunUpdater({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find(" -b: update bios."), std::string::npos) << h.out;
    // The boot partition carries the files the boot side checks.
    vt::RunResult ls = vt::RunProgram(
        {"sh", "-c", "mount /dev/velsboot2 /mnt && ls /mnt; r=$?; umount /mnt; exit $r"});
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find("checksum.vels\ngrub_cksum.vels\n"), std::string::npos) << ls.out;
}
