// Device stand-ins inside the appliance sandbox: a driver this machine lacks, answered by the
// FUSE stand-in tests/standins/devicefile.cpp mounted over a file in the sandbox's /dev, and a
// serial line given as a pseudo-terminal bound over its device name. Both refuse (throw)
// outside the sandbox.
#pragma once

#include "support/sandbox.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace vels::test {

// Whether the kernel offers FUSE file systems, which the device stand-in is.
bool FuseAvailable();

struct IoctlCall {
    unsigned cmd = 0;
    std::string bytes; // what the caller handed in (or what its argument pointed to)
};

class DeviceFileStandin {
  public:
    // Mounts the stand-in over `node` (created as an empty file); with `backing`, reads and
    // writes of the device go to that file. The node goes with the stand-in.
    explicit DeviceFileStandin(const std::string &node, const std::string &backing = "");
    DeviceFileStandin(const DeviceFileStandin &) = delete;
    DeviceFileStandin &operator=(const DeviceFileStandin &) = delete;
    ~DeviceFileStandin();

    // The ioctl cmd fails with err from now on (0: succeeds again).
    void Fail(unsigned cmd, int err) const;
    // Every write to the device fails with err from now on (0: writes succeed again).
    void FailWrites(int err) const;
    // Bytes that cmd copies out to the caller.
    void Reply(unsigned cmd, const std::string &bytes) const;
    // cmd's argument is a pointer to `size` bytes (read for a write command, filled for a read
    // command).
    void Pointer(unsigned cmd, size_t size) const;
    // The ioctls so far, oldest first; only those of cmd when it is not 0.
    std::vector<IoctlCall> Calls(unsigned cmd = 0) const;
    void ClearCalls() const;

  private:
    std::string node_;
    std::string state_;
    pid_t pid_ = -1;
};

// A pseudo-terminal bound over `node` ("/dev/ttyS1"); the test reads what was sent to it.
class SerialLineStandin {
  public:
    explicit SerialLineStandin(const std::string &node);
    SerialLineStandin(const SerialLineStandin &) = delete;
    SerialLineStandin &operator=(const SerialLineStandin &) = delete;
    ~SerialLineStandin();

    // Everything written to the line and not read yet (waits up to `wait_ms` for the first byte).
    std::string Received(int wait_ms = 0) const;

  private:
    std::string node_;
    int master_ = -1;
    int slave_ = -1; // kept open so the line never hangs up between the caller's opens
};

} // namespace vels::test

// Skips the case outside the sandbox, or where the kernel cannot give the device stand-in.
#define VELS_REQUIRE_DEVICE_STANDIN()                                                              \
    do {                                                                                           \
        VELS_REQUIRE_SANDBOX();                                                                    \
        if (!::vels::test::FuseAvailable())                                                        \
            GTEST_SKIP() << "the kernel has no FUSE file systems (needed by the device stand-in)"; \
    } while (0)
