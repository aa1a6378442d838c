// The serial-line setup on a pseudo terminal and the banner line of the help output.
#include <vlibc/conf.h>

#include <gtest/gtest.h>
#include <vlibc/owners.hpp>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Owns both ends of a pseudo terminal.
struct Pty {
    // The order matters: the master is opened first, and the slave, declared last, is closed
    // first.
    vlibc::UniqueFd master, slave;
    Pty() : master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        // The slave can be opened only after grantpt and unlockpt. If any step fails it stays
        // empty, which the test detects by its descriptor.
        if (master && grantpt(master.get()) == 0 && unlockpt(master.get()) == 0)
            slave.reset(open(ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    }
};

TEST(VLIBCSerialLineSetup, RawNineSixHundredEightNOne) {
    Pty pty;
    ASSERT_GE(pty.slave.get(), 0) << "no pseudo terminal";
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &before), 0);
    // Start from settings that every step must undo.
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | CSTOPB | PARENB | CRTSCTS;
    before.c_cflag &= ~static_cast<tcflag_t>(CREAD | CLOCAL);
    before.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    cfsetispeed(&before, B115200);
    cfsetospeed(&before, B115200);
    ASSERT_EQ(tcsetattr(pty.slave.get(), TCSANOW, &before), 0);

    ASSERT_EQ(VLIBCSerialLineSetup(pty.slave.get()), 0);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave.get(), &after), 0);
    EXPECT_EQ(cfgetispeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (CSTOPB | PARENB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    // The whole word must be zero: no echo, no line editing and no signal characters.
    EXPECT_EQ(after.c_lflag, 0u);
}

TEST(VLIBCSerialLineSetup, DescriptorChecks) {
    // Only a negative descriptor is an error to the caller; the pipe below gives 0.
    EXPECT_EQ(VLIBCSerialLineSetup(-1), -1);
    // Not a terminal: the attributes cannot be read or applied, which is not reported.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(VLIBCSerialLineSetup(fds[0]), 0);
    close(fds[0]);
    close(fds[1]);
}

TEST(VLIBCBuildBannerPrint, OneLineWithTheBuildYear) {
    testing::internal::CaptureStdout();
    VLIBCBuildBannerPrint();
    // Moves text still in the stdio buffer into the capture before it is read.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string first = "Copyright (c) 2000-";
    const std::string second = " Vels Networks. All rights reserved.\n";
    // Stops on a wrong length, so the indexing and substr calls below stay in range. Any four
    // digits pass, so the test does not depend on the year of the build.
    ASSERT_EQ(out.size(), first.size() + 4 + second.size()) << out;
    EXPECT_EQ(out.substr(0, first.size()), first);
    for (size_t i = first.size(); i < first.size() + 4; ++i)
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(out[i]))) << out;
    EXPECT_EQ(out.substr(first.size() + 4), second);
}

} // namespace
