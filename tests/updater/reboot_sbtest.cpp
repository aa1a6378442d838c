// The updater standing in for the reboot program: the event daemon waited for, the power-on
// handed to the BIOS stand-in, and the system's reboot, poweroff and halt (recording stand-ins,
// so nothing really reboots) swapped out and back.
#include "support/devicefile.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <updt/reboot.h>
#include <velshw/system.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr const char *kPidFile = "/var/run/scemd.pid";
constexpr const char *kReboot = "/sbin/reboot";
constexpr const char *kPoweroff = "/sbin/poweroff";
constexpr const char *kHalt = "/sbin/halt";

std::string BiosTime(int second, int minute, int hour) {
    return std::string{
        static_cast<char>(second), static_cast<char>(minute), static_cast<char>(hour), 1, 1, 1, 26};
}

// The one power-on request the driver got.
VELS_POWER_ON_ENTRY HandedPowerOn(const vt::DeviceFileStandin &bios) {
    auto calls = bios.Calls(VELS_BIOS_IOCTL_POWER_ON);
    EXPECT_EQ(calls.size(), 1u);
    VELS_POWER_SCHEDULE s{};
    if (calls.size() == 1 && calls[0].bytes.size() == sizeof(s))
        memcpy(&s, calls[0].bytes.data(), sizeof(s));
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.enabled, 1);
    return s.entries[0];
}

// A process that is not the test's child (so it is reaped by the sandbox's init once it
// ends), alive for `seconds` (0: until killed). Its pid.
pid_t StartDaemon(unsigned seconds) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        pid_t daemon = fork();
        if (daemon == 0) {
            close(fds[0]);
            close(fds[1]);
            if (seconds == 0)
                for (;;)
                    pause();
            sleep(seconds);
            _exit(0);
        }
        (void)!write(fds[1], &daemon, sizeof(daemon));
        _exit(0);
    }
    close(fds[1]);
    pid_t daemon = -1;
    (void)!read(fds[0], &daemon, sizeof(daemon));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return daemon;
}

bool Alive(pid_t pid) {
    return kill(pid, 0) == 0;
}

class RebootPrepare : public ::testing::Test {
  protected:
    void SetUp() override {
        VELS_REQUIRE_FUSE();
        setenv("TZ", "UTC0", 1);
        bios_ = std::make_unique<vt::DeviceFileStandin>(vt::kBiosDevice);
    }
    std::unique_ptr<vt::DeviceFileStandin> bios_;
};

TEST_F(RebootPrepare, BiosClockGivesTheNextMinuteOrTheOneAfter) {
    struct Case {
        int second, minute, hour;
        int nextMinute, nextHour;
    };
    const std::vector<Case> cases = {
        {10, 59, 10, 0, 11},
        {30, 59, 10, 1, 11},
        {45, 59, 23, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        bios_->ClearCalls();
        bios_->Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(c.second, c.minute, c.hour));
        ASSERT_EQ(UPDTRebootPrepare(), 0);
        VELS_POWER_ON_ENTRY on = HandedPowerOn(*bios_);
        EXPECT_EQ(on.minute, c.nextMinute);
        EXPECT_EQ(on.hour, c.nextHour);
        EXPECT_EQ(on.weekdays, 0x7F);
        auto control = bios_->Calls(VELS_BIOS_IOCTL_HW_CONTROL);
        ASSERT_EQ(control.size(), 1u);
        EXPECT_EQ(control[0].bytes[0], static_cast<char>(VELS_HW_CMD_SCHEDULE_ON & 0xFF));
    }
}

TEST_F(RebootPrepare, InitrdUsesTheSystemClockTwoMinutesOn) {
    vt::WriteFile("/initrd", "");
    bios_->Fail(VELS_BIOS_IOCTL_TIME_GET, EIO); // never asked
    time_t before = time(nullptr);
    ASSERT_EQ(UPDTRebootPrepare(), 0);
    time_t after = time(nullptr);
    VELS_POWER_ON_ENTRY on = HandedPowerOn(*bios_);
    // Two minutes on, one more from half a minute on: whole minutes of [before+120, after+150].
    bool matched = false;
    for (time_t t = before + 120; t <= after + 150; ++t) {
        struct tm m {};
        gmtime_r(&t, &m);
        matched = matched || (m.tm_min == on.minute && m.tm_hour == on.hour);
    }
    EXPECT_TRUE(matched) << int(on.hour) << ":" << int(on.minute);
    EXPECT_TRUE(bios_->Calls(VELS_BIOS_IOCTL_TIME_GET).empty());
}

TEST_F(RebootPrepare, FailuresOfTheClockAndThePowerOn) {
    bios_->Fail(VELS_BIOS_IOCTL_TIME_GET, EIO);
    EXPECT_EQ(UPDTRebootPrepare(), -1);
    EXPECT_TRUE(vt::SyslogContains("updater_reboot.cpp:"));
    EXPECT_TRUE(vt::SyslogContains(" Failed to get current time."));
    bios_->Fail(VELS_BIOS_IOCTL_TIME_GET, 0);
    bios_->Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(0, 0, 12));
    bios_->Fail(VELS_BIOS_IOCTL_POWER_ON, EIO);
    EXPECT_EQ(UPDTRebootPrepare(), -1);
    EXPECT_TRUE(vt::SyslogContains(" Failed to set next power-on. please do it manually."));
    // A clock that names no time of day is no power-on.
    bios_->Fail(VELS_BIOS_IOCTL_POWER_ON, 0);
    bios_->ClearCalls();
    bios_->Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(0, 99, 200));
    EXPECT_EQ(UPDTRebootPrepare(), -1);
    EXPECT_TRUE(bios_->Calls(VELS_BIOS_IOCTL_POWER_ON).empty());
    bios_.reset();
    EXPECT_EQ(UPDTRebootPrepare(), -1);
    EXPECT_TRUE(vt::SyslogContains(" Failed to get device."));
}

// A BIOS clock past the day's last minute is refused before any power-on is made of it.
TEST_F(RebootPrepare, ImpossibleClockTimeSetsNoPowerOn) {
    struct Case {
        int hour, minute, second;
    };
    const std::vector<Case> cases = {
        {25, 61, 10},
        {24, 0, 0},
        {23, 60, 0},
        {12, 75, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                     std::to_string(c.second));
        bios_->ClearCalls();
        bios_->Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(c.second, c.minute, c.hour));
        EXPECT_EQ(UPDTRebootPrepare(), -1);
        EXPECT_TRUE(bios_->Calls(VELS_BIOS_IOCTL_POWER_ON).empty());
        EXPECT_TRUE(vt::SyslogContains(" Failed to set next power-on. please do it manually."));
    }
}

// The daemon ends during the second wait (it is ended as soon as that wait is logged, so the
// case does not hang on the machine's speed): two waits, no kill.
TEST_F(RebootPrepare, DaemonEndingDuringTheSecondWaitIsWaitedForTwice) {
    bios_->Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(0, 0, 12));
    pid_t daemon = StartDaemon(0);
    ASSERT_GT(daemon, 0);
    vt::WriteFile(kPidFile, std::to_string(daemon) + "\n");
    std::atomic<bool> done{false};
    std::thread ender([&] {
        while (!done && !vt::SyslogContains(" Waiting for scemd terminatation --- 4"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(daemon, SIGTERM);
    });
    int rc = UPDTRebootPrepare();
    done = true;
    ender.join();
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(vt::SyslogContains(" Waiting for scemd terminatation --- 5"));
    EXPECT_TRUE(vt::SyslogContains(" Waiting for scemd terminatation --- 4"));
    EXPECT_FALSE(vt::SyslogContains(" Waiting for scemd terminatation --- 3"));
    EXPECT_FALSE(vt::SyslogContains(" Send SIGKILL to Scemd"));
}

TEST_F(RebootPrepare, DaemonThatNeverEndsIsKilledAfterFiveWaits) {
    bios_->Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(0, 0, 12));
    pid_t daemon = StartDaemon(0);
    ASSERT_GT(daemon, 0);
    vt::WriteFile(kPidFile, std::to_string(daemon) + "\n");
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(UPDTRebootPrepare(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_FALSE(Alive(daemon));
    EXPECT_TRUE(vt::SyslogContainsInOrder({" Waiting for scemd terminatation --- 1"}));
    EXPECT_TRUE(vt::SyslogContains(" Send SIGKILL to Scemd"));
    EXPECT_EQ(bios_->Calls(VELS_BIOS_IOCTL_POWER_ON).size(), 1u);
}

// No content of the pid file can make the helper signal a process group or every process
// (kill with 0 or -1); this test process and the bystander would not survive that.
TEST_F(RebootPrepare, PidFileGarbageSignalsNobody) {
    bios_->Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(0, 0, 12));
    pid_t bystander = StartDaemon(0);
    ASSERT_GT(bystander, 0);
    for (const char *content : {"4294967295\n", "-1\n", "0\n", "abc\n", "", "99999999999999\n"}) {
        SCOPED_TRACE(content);
        vt::WriteFile(kPidFile, content);
        bios_->ClearCalls();
        EXPECT_EQ(UPDTRebootPrepare(), 0);
        EXPECT_EQ(bios_->Calls(VELS_BIOS_IOCTL_POWER_ON).size(), 1u);
    }
    unlink(kPidFile);
    EXPECT_EQ(UPDTRebootPrepare(), 0);
    EXPECT_TRUE(Alive(bystander));
    EXPECT_FALSE(vt::SyslogContains("Waiting for scemd"));
    kill(bystander, SIGKILL);
}

// The system's programs as the appliance has them: reboot a stand-in, and in initrd mode
// poweroff and halt links to it.
void InstallSystemPrograms(bool initrd) {
    vt::InstallStandin("recorder", kReboot);
    unlink(kPoweroff);
    unlink(kHalt);
    if (initrd) {
        vt::WriteFile("/initrd", "");
        ASSERT_EQ(symlink(kReboot, kPoweroff), 0);
        ASSERT_EQ(symlink(kReboot, kHalt), 0);
    } else {
        vt::InstallStandin("recorder", kPoweroff);
        vt::InstallStandin("recorder", kHalt);
    }
}

bool IsLinkTo(const char *path, const std::string &target) {
    char buf[4096];
    ssize_t n = readlink(path, buf, sizeof(buf));
    return n > 0 && std::string(buf, static_cast<size_t>(n)) == target;
}

class RebootSwap : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!vt::InSandbox())
            GTEST_SKIP() << vt::SandboxUnavailableReason();
        vt::MkdirP("/volume1/upd@te");
        vt::WriteFile("/volume1/upd@te/updater", "#!/bin/sh\necho new updater\n", 0755);
        ASSERT_EQ(chdir("/volume1/upd@te"), 0);
        recorder_ = vt::ReadFile(std::string(VELS_SOURCE_DIR) + "/tests/standins/recorder");
    }
    std::string recorder_;
};

TEST_F(RebootSwap, ReplaceThenRestore) {
    InstallSystemPrograms(false);
    ASSERT_EQ(UPDTRebootReplace(), 0);
    EXPECT_EQ(vt::ReadFile("/sbin/reboot.bak"), recorder_);
    EXPECT_EQ(vt::ReadFile(kReboot), "#!/bin/sh\necho new updater\n");
    EXPECT_EQ(vt::ReadFile(kPoweroff), recorder_);
    ASSERT_EQ(UPDTRebootRestore(), 0);
    EXPECT_EQ(vt::ReadFile(kReboot), recorder_);
    EXPECT_FALSE(vt::FileExists("/sbin/reboot.bak"));
    EXPECT_TRUE(vt::StandinCalls().empty()); // nothing was run
}

TEST_F(RebootSwap, InitrdReplacesAndRestoresTheLinks) {
    InstallSystemPrograms(true);
    ASSERT_EQ(UPDTRebootReplace(), 0);
    EXPECT_EQ(vt::ReadFile(kReboot), "#!/bin/sh\necho new updater\n");
    for (const char *p : {kPoweroff, kHalt}) {
        struct stat st {};
        ASSERT_EQ(lstat(p, &st), 0) << p;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << p;
        EXPECT_EQ(vt::ReadFile(p), recorder_) << p;
    }
    ASSERT_EQ(UPDTRebootRestore(), 0);
    EXPECT_EQ(vt::ReadFile(kReboot), recorder_);
    EXPECT_TRUE(IsLinkTo(kPoweroff, kReboot));
    EXPECT_TRUE(IsLinkTo(kHalt, kReboot));
    EXPECT_TRUE(vt::StandinCalls().empty());
}

TEST_F(RebootSwap, FailuresStopAtTheirStep) {
    unlink(kReboot);
    unlink("/sbin/reboot.bak");
    EXPECT_EQ(UPDTRebootReplace(), -1);
    EXPECT_TRUE(vt::SyslogContains(" failed to backup reboot binary."));
    EXPECT_EQ(UPDTRebootRestore(), -1);
    EXPECT_TRUE(vt::SyslogContains(" backup file does not exist."));

    // No updater to copy: the reboot program stays set aside, and restoring puts it back.
    InstallSystemPrograms(false);
    unlink("updater");
    EXPECT_EQ(UPDTRebootReplace(), 1);
    EXPECT_TRUE(vt::SyslogContains(" failed to create new reboot."));
    EXPECT_EQ(vt::ReadFile("/sbin/reboot.bak"), recorder_);
    vt::WriteFile(kReboot, "partial");
    ASSERT_EQ(UPDTRebootRestore(), 0);
    EXPECT_EQ(vt::ReadFile(kReboot), recorder_);

    // Initrd mode without its links.
    InstallSystemPrograms(true);
    unlink(kHalt);
    EXPECT_EQ(UPDTRebootReplace(), -1);
    EXPECT_TRUE(vt::SyslogContains(" failed to remove original halt."));
}

TEST(RebootMain, ActsOnlyAsReboot) {
    VELS_REQUIRE_FUSE();
    setenv("TZ", "UTC0", 1);
    InstallSystemPrograms(false);
    EXPECT_EQ(UPDTRebootMain(nullptr), -1);
    EXPECT_TRUE(vt::SyslogContains(" Invalid parameter."));
    for (const char *path : {"updater", "/sbin/reboot2", "/sbin/reboo", "reboot/", "/x/Reboot",
                             "/volume1/upd@te/updater", "reboot.bak"})
        EXPECT_EQ(UPDTRebootMain(path), 1) << path;
    // Without the BIOS device the power cycle cannot be prepared: nothing is powered off.
    EXPECT_EQ(UPDTRebootMain("/sbin/reboot"), -1);
    EXPECT_TRUE(vt::StandinCalls().empty());
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    bios.Reply(VELS_BIOS_IOCTL_TIME_GET, BiosTime(0, 0, 12));
    for (const char *path : {"/sbin/reboot", "reboot", "/any/dir/reboot"}) {
        unlink(vt::kStandinLog);
        EXPECT_EQ(UPDTRebootMain(path), 0) << path;
        auto calls = vt::StandinCalls();
        ASSERT_EQ(calls.size(), 1u) << path;
        EXPECT_EQ(calls[0].name, "poweroff");
        EXPECT_TRUE(calls[0].args.empty());
    }
}

} // namespace
