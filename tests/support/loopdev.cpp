/*
 * Builds a file system in a temporary file, binds the file to a free loop device, and optionally
 * gives the device a second node and mounts it. The constructor runs these steps in order and
 * records each result in a member once it has succeeded. Detach reads those members to undo just
 * what was done, so it serves both the destructor and a constructor that fails halfway. Loop
 * devices are shared between sandboxes, which is why attaching retries and detaching checks whose
 * file is bound.
 */
#include "support/loopdev.h"

#include "support/files.h"
#include "support/kernel.h"
#include "support/run.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vlibc/owners.hpp>

namespace vels::test {

namespace {

constexpr unsigned kLoopMajor = 7;

// Whether `loop` is still bound to the file named `image` (another sandbox may already have
// reused the device for a file of its own).
bool BoundTo(const std::string &loop, const std::string &image) {
    vlibc::UniqueFd fd(open(loop.c_str(), O_RDONLY | O_CLOEXEC));
    loop_info64 info{};
    if (fd.get() < 0 || ioctl(fd.get(), LOOP_GET_STATUS64, &info) != 0)
        return false;
    // Attach stores at most LO_NAME_SIZE - 1 characters of the name, so only that many are
    // compared; a longer path would otherwise never match.
    return std::strncmp(reinterpret_cast<const char *>(info.lo_file_name), image.c_str(),
                        LO_NAME_SIZE - 1) == 0;
}

} // namespace

LoopImage::LoopImage(const LoopImageOptions &options) : options_(options) {
    RequireSandboxOrThrow("LoopImage");
    std::string tmpl = "/tmp/vels-loop-XXXXXX";
    // mkostemp replaces the X characters in tmpl with the unique name it created.
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        ThrowErrno("mkostemp " + tmpl);
    vlibc::UniqueFd file(fd);
    // Set before the try block, so that Detach removes the file whichever later step throws.
    image_ = tmpl;
    try {
        // The cast comes before the shift: 16 becomes 16777216 bytes, while 4096 shifted as a
        // 32-bit unsigned would wrap to 0.
        size_ = static_cast<unsigned long long>(options.size_mb) << 20;
        // Growing the empty file this way makes it read as zeros, which is all a blank image
        // needs.
        if (ftruncate(file.get(), static_cast<off_t>(size_)) != 0)
            ThrowErrno("ftruncate " + image_);
        if (!options.fstype.empty()) {
            // The target is a plain file, not a block device; -F makes mkfs accept it without
            // asking.
            std::vector<std::string> argv = {"mkfs." + options.fstype, "-q", "-F"};
            if (!options.populate_from.empty())
                argv.insert(argv.end(), {"-d", options.populate_from});
            if (!options.label.empty())
                argv.insert(argv.end(), {"-L", options.label});
            argv.push_back(image_);
            RunResult r = RunProgram(argv);
            if (r.status != 0)
                throw std::runtime_error("mkfs." + options.fstype + " failed: " + r.err);
        }
        // The file system is made in the file before attaching, so a read-only device can have one
        // too.
        Attach(options.read_only);
        if (!options.device.empty()) {
            // mknod fails on an existing name, so an old node has to go first.
            unlink(options.device.c_str());
            auto slash = options.device.rfind('/');
            // "/dev/md0" needs the directory "/dev"; for "/md0" the slash is at 0 and the root
            // needs no creating.
            if (slash != std::string::npos && slash > 0)
                MkdirP(options.device.substr(0, slash));
            if (mknod(options.device.c_str(), S_IFBLK | 0660, dev_) != 0)
                ThrowErrno("mknod " + options.device);
            // Recorded only after mknod succeeded, because Detach unlinks whatever device_ names.
            device_ = options.device;
        }
        if (!options.mount_point.empty())
            Mount(options.mount_point);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so clean up here.
        Detach();
        throw;
    }
}

namespace {
LoopImageOptions Options(const std::string &device, unsigned size_mb, const std::string &fstype,
                         const std::string &mount_point) {
    LoopImageOptions o;
    o.device = device;
    o.size_mb = size_mb;
    o.fstype = fstype;
    o.mount_point = mount_point;
    return o;
}
} // namespace

LoopImage::LoopImage(const std::string &device, unsigned size_mb, const std::string &fstype,
                     const std::string &mount_point)
    : LoopImage(Options(device, size_mb, fstype, mount_point)) {}

std::unique_ptr<LoopImage> LoopImage::Mounted(const std::string &fstype,
                                              const std::string &mount_point, bool read_only) {
    LoopImageOptions o;
    o.fstype = fstype;
    o.mount_point = mount_point;
    o.read_only = read_only;
    return std::make_unique<LoopImage>(o);
}

LoopImage::~LoopImage() {
    Detach();
}

void LoopImage::Attach(bool read_only) {
    vlibc::UniqueFd control(open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (control.get() < 0)
        ThrowErrno("open /dev/loop-control");
    // The loop driver takes its own reference to the backing file, so this descriptor may close
    // when Attach returns.
    vlibc::UniqueFd backing(open(image_.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    if (backing.get() < 0)
        ThrowErrno("open " + image_);
    // Loop devices are shared by every sandbox: another one may take the free device between
    // our request and our configuring it, so ask again.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Returns a number without reserving it: 3 means /dev/loop3 with device number 7:3, whose
        // node may still have to be made.
        int n = ioctl(control.get(), LOOP_CTL_GET_FREE);
        if (n < 0)
            ThrowErrno("LOOP_CTL_GET_FREE");
        std::string path = "/dev/loop" + std::to_string(n);
        dev_t dev = makedev(kLoopMajor, static_cast<unsigned>(n));
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && mknod(path.c_str(), S_IFBLK | 0660, dev) != 0)
            ThrowErrno("mknod " + path);
        vlibc::UniqueFd loop(open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC));
        if (loop.get() < 0)
            ThrowErrno("open " + path);
        loop_config config{};
        config.fd = static_cast<__u32>(backing.get());
        // With autoclear the kernel unbinds the device when its last user closes it, so loop_fd_
        // must stay open for as long as the image is needed.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (read_only ? LO_FLAGS_READ_ONLY : 0);
        // config starts zeroed, so leaving out the last byte keeps the name terminated.
        std::strncpy(reinterpret_cast<char *>(config.info.lo_file_name), image_.c_str(),
                     LO_NAME_SIZE - 1);
        if (ioctl(loop.get(), LOOP_CONFIGURE, &config) == 0) {
            loop_ = path;
            dev_ = dev;
            loop_fd_ = std::move(loop);
            return;
        }
        // EBUSY means the device was taken in the meantime; asking again would not cure other
        // errors.
        if (errno != EBUSY)
            ThrowErrno("LOOP_CONFIGURE " + path);
        // The pauses run from 1 to 10 ms and start over, about 1.1 seconds in total over 200
        // attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 10));
    }
    throw std::runtime_error("no free loop device for " + image_);
}

void LoopImage::Mount(const std::string &mount_point) {
    // Only one mount point is tracked, so mounting again moves the image.
    if (!mounted_.empty())
        Unmount();
    MkdirP(mount_point);
    // A blank image has no type of its own; ext4 is assumed for what the test has put on it.
    std::string type = options_.fstype.empty() ? "ext4" : options_.fstype;
    unsigned long flags = options_.read_only ? MS_RDONLY : 0;
    if (mount(device().c_str(), mount_point.c_str(), type.c_str(), flags, nullptr) != 0)
        ThrowErrno("mount " + device() + " on " + mount_point);
    mounted_ = mount_point;
}

void LoopImage::Unmount() {
    if (mounted_.empty())
        return;
    // The code under test may have mounted the device elsewhere, or left a process inside:
    // detach lazily rather than leave it behind.
    if (umount2(mounted_.c_str(), 0) != 0)
        umount2(mounted_.c_str(), MNT_DETACH);
    mounted_.clear();
}

// Unmounts first, since a mount keeps the device in use, and drops image_ last, since BoundTo
// still compares against it. Each step empties its member, so a repeated call finds nothing left
// to undo.
void LoopImage::Detach() {
    Unmount();
    if (loop_fd_) {
        // With autoclear set, clearing while still in use (mounted elsewhere) only marks the
        // device to detach itself when its last user goes.
        ioctl(loop_fd_.get(), LOOP_CLR_FD, 0);
        // Our own descriptor counts as a user, so it must close before the wait, which sleeps for
        // 2 seconds at most.
        loop_fd_.reset();
        // The kernel finishes the detach after the last close; wait for it (bounded), so a
        // test sees the device free once the object is gone.
        for (int i = 0; i < 1000 && BoundTo(loop_, image_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!device_.empty()) {
        unlink(device_.c_str());
        device_.clear();
    }
    if (!image_.empty()) {
        unlink(image_.c_str());
        image_.clear();
    }
}

} // namespace vels::test
