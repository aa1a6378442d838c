#include "support/devicefile.h"

#include "support/files.h"
#include "support/kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vels::test {

// What the test scripted and what the device saw; the FUSE thread and the test share it.
struct DeviceFileStandin::State {
    std::mutex mutex;
    vlibc::UniqueFd backing;
    std::map<unsigned, int> errnos;
    std::map<unsigned, std::string> replies;
    std::map<unsigned, size_t> pointers;
    int writeErrno = 0;
    std::vector<IoctlCall> calls;

    // The backing's length: a file's size, or how far a device (a real flash partition) seeks.
    off_t Size() const {
        struct stat st {};
        if (!backing || fstat(backing.get(), &st) != 0)
            return 0;
        if (S_ISREG(st.st_mode))
            return st.st_size;
        const off_t end = lseek(backing.get(), 0, SEEK_END);
        return end < 0 ? 0 : end;
    }

    ssize_t ReadAt(char *buf, size_t size, off_t off) const {
        if (!backing)
            return 0;
        const ssize_t n = pread(backing.get(), buf, size, off);
        return n < 0 ? -errno : n;
    }

    // A flash device does not grow: a write at its end finds no room.
    ssize_t WriteAt(const char *buf, size_t size, off_t off) {
        std::lock_guard<std::mutex> lock(mutex);
        if (writeErrno != 0)
            return -writeErrno;
        if (!backing)
            return static_cast<ssize_t>(size);
        const off_t end = Size();
        if (off >= end)
            return -ENOSPC;
        const size_t room = static_cast<size_t>(end - off);
        const ssize_t n = pwrite(backing.get(), buf, std::min(size, room), off);
        return n < 0 ? -errno : n;
    }

    // For a Pointer command the bytes are moved to and from the caller's memory directly: the
    // size the command encodes is that of the pointer, not of what it points to.
    int Ioctl(FuseFile::Ioctl &r) {
        std::lock_guard<std::mutex> lock(mutex);
        const bool writes = (_IOC_DIR(r.cmd) & _IOC_WRITE) != 0;
        const bool reads = (_IOC_DIR(r.cmd) & _IOC_READ) != 0;
        const auto pointer = pointers.find(r.cmd);
        if (pointer != pointers.end()) {
            std::string data(pointer->second, '\0');
            iovec local{data.data(), data.size()};
            iovec remote{r.arg, data.size()};
            if (writes && process_vm_readv(r.caller, &local, 1, &remote, 1, 0) !=
                              static_cast<ssize_t>(data.size()))
                return -EFAULT;
            calls.push_back({r.cmd, writes ? data : std::string()});
        } else {
            calls.push_back({r.cmd, r.in});
        }
        if (const auto err = errnos.find(r.cmd); err != errnos.end())
            return -err->second;
        const auto reply = replies.find(r.cmd);
        if (pointer == pointers.end()) {
            if (reply != replies.end()) {
                r.out = reply->second;
                r.out.resize(r.outSize, '\0');
            }
            return 0;
        }
        r.out.clear(); // the kernel must not copy the pointer's own bytes back
        if (reply != replies.end() && reads) {
            std::string data = reply->second;
            data.resize(pointer->second, '\0');
            iovec local{data.data(), data.size()};
            iovec remote{r.arg, data.size()};
            if (process_vm_writev(r.caller, &local, 1, &remote, 1, 0) !=
                static_cast<ssize_t>(data.size()))
                return -EFAULT;
        }
        return 0;
    }
};

DeviceFileStandin::DeviceFileStandin(const std::string &node, const std::string &backing)
    : node_(node), state_(std::make_unique<State>()) {
    RequireSandboxOrThrow("DeviceFileStandin");
    if (!backing.empty()) {
        state_->backing.reset(open(backing.c_str(), O_RDWR | O_CLOEXEC));
        if (!state_->backing)
            ThrowErrno("open " + backing);
    }
    unlink(node.c_str()); // a device node there is replaced, never written through
    WriteFile(node, "", 0666);
    State *state = state_.get();
    FuseFile::Handlers handlers;
    handlers.size = [state] { return state->Size(); };
    handlers.readAt = [state](char *buf, size_t size, off_t off) {
        return state->ReadAt(buf, size, off);
    };
    handlers.writeAt = [state](const char *buf, size_t size, off_t off) {
        return state->WriteAt(buf, size, off);
    };
    handlers.ioctl = [state](FuseFile::Ioctl &request) { return state->Ioctl(request); };
    file_ = std::make_unique<FuseFile>(node, std::move(handlers));
}

DeviceFileStandin::~DeviceFileStandin() {
    file_.reset();
    unlink(node_.c_str()); // no device left behind
}

void DeviceFileStandin::Fail(unsigned cmd, int err) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (err == 0)
        state_->errnos.erase(cmd);
    else
        state_->errnos[cmd] = err;
}

void DeviceFileStandin::FailWrites(int err) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->writeErrno = err;
}

void DeviceFileStandin::Reply(unsigned cmd, const std::string &bytes) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->replies[cmd] = bytes;
}

void DeviceFileStandin::Pointer(unsigned cmd, size_t size) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->pointers[cmd] = size;
}

std::vector<IoctlCall> DeviceFileStandin::Calls(unsigned cmd) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<IoctlCall> calls;
    for (const IoctlCall &call : state_->calls) {
        if (cmd == 0 || call.cmd == cmd)
            calls.push_back(call);
    }
    return calls;
}

void DeviceFileStandin::ClearCalls() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->calls.clear();
}

SerialLineStandin::SerialLineStandin(const std::string &node) : node_(node) {
    RequireSandboxOrThrow("SerialLineStandin");
    master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_ || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0)
        ThrowErrno("posix_openpt");
    const char *name = ptsname(master_.get());
    if (name == nullptr)
        ThrowErrno("ptsname");
    slave_.reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_)
        ThrowErrno(std::string("open ") + name);
    unlink(node.c_str());
    WriteFile(node, "", 0600);
    if (mount(name, node.c_str(), nullptr, MS_BIND, nullptr) != 0)
        ThrowErrno("bind " + std::string(name) + " over " + node);
}

SerialLineStandin::~SerialLineStandin() {
    umount2(node_.c_str(), MNT_DETACH);
    unlink(node_.c_str());
}

std::string SerialLineStandin::Received(int wait_ms) const {
    std::string out;
    pollfd p{master_.get(), POLLIN, 0};
    int timeout = wait_ms;
    while (poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        ssize_t n = read(master_.get(), buf, sizeof(buf));
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
        timeout = 50;
    }
    return out;
}

} // namespace vels::test
