// A small ext2/ext4 file system on a loop device inside the appliance sandbox, exposed under
// the device name the system expects (e.g. "/dev/md0") and optionally mounted. It is always
// unmounted and detached when the object goes away, also when the test fails.
#pragma once

#include <vlibc/owners.hpp>

#include <memory>
#include <string>
#include <sys/types.h>

namespace vels::test {

struct LoopImageOptions {
    unsigned size_mb = 16;
    std::string fstype = "ext4"; // "ext2", "ext4", or "" for a blank (zero) image
    std::string device;          // node made with mknod, e.g. "/dev/md0" ("" = only /dev/loopN)
    std::string mount_point;     // mounted here when not empty (created when missing)
    std::string populate_from;   // directory copied into the new file system (mkfs -d)
    std::string label;           // file system label (mkfs -L)
    bool read_only = false;
};

class LoopImage {
  public:
    explicit LoopImage(const LoopImageOptions &options);
    // The common case: e.g. LoopImage("/dev/md0", 32, "ext4", "/volume1").
    LoopImage(const std::string &device, unsigned size_mb, const std::string &fstype = "ext4",
              const std::string &mount_point = "");
    // A 16 MB image of fstype mounted at mount_point (read-only when asked), no device name.
    static std::unique_ptr<LoopImage>
    Mounted(const std::string &fstype, const std::string &mount_point, bool read_only = false);
    LoopImage(const LoopImage &) = delete;
    LoopImage &operator=(const LoopImage &) = delete;
    ~LoopImage();

    const std::string &image() const { return image_; }      // backing file in /tmp
    const std::string &loop_device() const { return loop_; } // "/dev/loopN"
    // The name the image is exposed as: options.device, or the loop device.
    const std::string &device() const { return device_.empty() ? loop_ : device_; }
    const std::string &mount_point() const { return mounted_; }
    dev_t dev() const { return dev_; }
    unsigned long long size_bytes() const { return size_; }

    void Mount(const std::string &mount_point);
    void Unmount();

  private:
    void Attach(bool read_only);
    void Detach();

    LoopImageOptions options_;
    std::string image_;
    std::string loop_;
    std::string device_;
    std::string mounted_;
    vlibc::UniqueFd loop_fd_;
    dev_t dev_ = 0;
    unsigned long long size_ = 0;
};

} // namespace vels::test
