// Device stand-ins inside the appliance sandbox (or the appliance VM): a driver this machine
// lacks, answered by a FuseFile mounted over a file in /dev that records every ioctl and answers
// it as the test scripted, and a serial line given as a pseudo-terminal bound over its device
// name. Both refuse (throw) outside the sandbox; cases that use the device stand-in start with
// VELS_REQUIRE_FUSE().
#pragma once

#include "support/fuse_file.h"
#include "support/sandbox.h"

#include <vlibc/owners.hpp>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vels::test {

// The BIOS driver's device: the hardware control, the clock and the power-on schedule, and the
// expansion-unit support request.
inline constexpr const char *kBiosDevice = "/dev/velsbios";

struct IoctlCall {
    unsigned cmd = 0;
    std::string bytes; // what the caller handed in (or what its argument pointed to)
};

class DeviceFileStandin {
  public:
    // Mounts the stand-in over `node` (created as an empty file); with `backing`, reads and
    // writes of the device go to that file or device (its length is the device's), else reads
    // give nothing and writes are swallowed. The node goes with the stand-in.
    explicit DeviceFileStandin(const std::string &node, const std::string &backing = "");
    DeviceFileStandin(const DeviceFileStandin &) = delete;
    DeviceFileStandin &operator=(const DeviceFileStandin &) = delete;
    ~DeviceFileStandin();

    // The ioctl cmd fails with err from now on (0: succeeds again).
    void Fail(unsigned cmd, int err) const;
    // Every write to the device fails with err from now on (0: writes succeed again).
    void FailWrites(int err) const;
    // Bytes that cmd copies out to the caller, zero-padded to the size cmd encodes (without
    // them, what the caller handed in goes back).
    void Reply(unsigned cmd, const std::string &bytes) const;
    // cmd's argument is a pointer to `size` bytes (read for a write command, filled for a read
    // command).
    void Pointer(unsigned cmd, size_t size) const;
    // The ioctls so far, oldest first; only those of cmd when it is not 0.
    std::vector<IoctlCall> Calls(unsigned cmd = 0) const;
    void ClearCalls() const;

  private:
    struct State;
    std::string node_;
    std::unique_ptr<State> state_;
    std::unique_ptr<FuseFile> file_;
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
    vlibc::UniqueFd master_;
    vlibc::UniqueFd slave_; // kept open so the line never hangs up between the caller's opens
};

} // namespace vels::test
