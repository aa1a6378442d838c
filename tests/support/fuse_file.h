// A file whose content this test process serves through FUSE: mounted over an existing
// regular file (in the appliance sandbox), so the code under test opens, writes, reads and
// issues ioctls on a real path while the test decides what each access does.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vels::test {

class FuseFile {
  public:
    struct Handlers {
        // Everything one open descriptor wrote, handed over when it is closed: 0, or a
        // negative errno that the close reports.
        std::function<int(const std::string &written)> write;
        // What a descriptor opened for reading reads, taken when it is opened.
        std::function<std::string()> read;
        // A restricted ioctl (the size is encoded in cmd): 0 and out filled, or a negative
        // errno.
        std::function<int(unsigned cmd, void *out, size_t outSize)> ioctl;
    };

    // Mounts over path (created empty when missing). Throws when FUSE is not available
    // (no /dev/fuse, the mount refused) or outside the sandbox.
    FuseFile(const std::string &path, Handlers handlers);
    ~FuseFile();
    FuseFile(const FuseFile &) = delete;
    FuseFile &operator=(const FuseFile &) = delete;

    // Why FUSE cannot be used here, or empty when it can (for skip messages).
    static std::string Unavailable();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vels::test
