// A file whose content and ioctls this test process serves through FUSE: mounted over a regular
// file (in the appliance sandbox, or the appliance VM, which lays the sandbox's layout), so the
// code under test opens, reads, writes and issues ioctls on a real path while the test decides
// what each access does. The one FUSE mechanism of the tests: the expansion-unit chips
// (support/ebox_chip.h) and the device stand-ins (support/devicefile.h) are built on it.
#pragma once

#include "support/sandbox.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace vels::test {

class FuseFile {
  public:
    // One ioctl as the kernel hands a restricted ioctl over: the size and direction are those
    // that cmd encodes.
    struct Ioctl {
        unsigned cmd = 0;
        void *arg = nullptr; // the caller's argument: an address in the caller's process
        pid_t caller = 0;
        std::string in;     // what the kernel copied in from arg (a write command)
        size_t outSize = 0; // how much the kernel copies back to arg (a read command)
        std::string out;    // what it copies back: at first `in`, zero-padded to outSize
    };

    // Data is served either by whole descriptors (write, read: a command per close, an answer
    // per open) or by positions (readAt, writeAt, size: a device's contents); the positional
    // handlers take precedence.
    struct Handlers {
        // Everything one open descriptor wrote, handed over when it is closed: 0, or a
        // negative errno that the close reports.
        std::function<int(const std::string &written)> write;
        // What a descriptor opened for reading reads, taken when it is opened.
        std::function<std::string()> read;
        // A read or write at off: the bytes done, or a negative errno.
        std::function<ssize_t(char *buf, size_t size, off_t off)> readAt;
        std::function<ssize_t(const char *buf, size_t size, off_t off)> writeAt;
        // The length stat shows (0 without it).
        std::function<off_t()> size;
        // The ioctl's result (>= 0, with request.out copied back, cut at outSize), or a
        // negative errno. Without it every ioctl fails with ENOTTY.
        std::function<int(Ioctl &request)> ioctl;
    };

    // Mounts over path (created empty when missing). Throws when FUSE is not available
    // (no /dev/fuse, the mount refused) or outside the sandbox.
    FuseFile(const std::string &path, Handlers handlers);
    ~FuseFile();
    FuseFile(const FuseFile &) = delete;
    FuseFile &operator=(const FuseFile &) = delete;

    // Why FUSE cannot be used here, or empty when it can (for skip messages): probed once by a
    // trial mount.
    static std::string Unavailable();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vels::test

// Skips the case outside the sandbox, or where FUSE files cannot be mounted, with the reason.
#define VELS_REQUIRE_FUSE()                                                                        \
    do {                                                                                           \
        VELS_REQUIRE_SANDBOX();                                                                    \
        if (const std::string why = ::vels::test::FuseFile::Unavailable(); !why.empty())           \
            GTEST_SKIP() << why;                                                                   \
    } while (0)
