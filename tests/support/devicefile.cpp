#include "support/devicefile.h"

#include "support/files.h"
#include "support/kernel.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vels::test {

namespace {

std::string CmdName(unsigned cmd) {
    char name[16];
    snprintf(name, sizeof(name), "%08X", cmd);
    return name;
}

std::string Unhex(const std::string &hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

[[noreturn]] void Throw(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

bool FuseAvailable() {
    for (const std::string &line : ReadLines("/proc/filesystems")) {
        if (line == "nodev\tfuse")
            return true;
    }
    return false;
}

DeviceFileStandin::DeviceFileStandin(const std::string &node, const std::string &backing)
    : node_(node) {
    RequireSandboxOrThrow("DeviceFileStandin");
    if (access("/dev/fuse", F_OK) != 0 && mknod("/dev/fuse", S_IFCHR | 0666, makedev(10, 229)) != 0)
        Throw("mknod /dev/fuse");
    state_ = "/run/devicefile" + node;
    MkdirP(state_);
    unlink((state_ + "/ready").c_str());
    unlink(node.c_str()); // a device node there is replaced, never written through
    WriteFile(node, "", 0666);
    pid_ = fork();
    if (pid_ < 0)
        Throw("fork");
    if (pid_ == 0) {
        std::string prog = std::string(VELS_BINARY_DIR) + "/tests/standins/vels-devicefile";
        if (backing.empty())
            execl(prog.c_str(), prog.c_str(), node.c_str(), state_.c_str(), nullptr);
        else
            execl(prog.c_str(), prog.c_str(), node.c_str(), state_.c_str(), backing.c_str(),
                  nullptr);
        _exit(127);
    }
    for (int i = 0; i < 500; ++i) {
        if (FileExists(state_ + "/ready"))
            return;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the device stand-in for " + node + " did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the device stand-in for " + node + " did not get ready");
}

DeviceFileStandin::~DeviceFileStandin() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    umount2(node_.c_str(), MNT_DETACH);
    unlink(node_.c_str()); // no device left behind
}

void DeviceFileStandin::Fail(unsigned cmd, int err) const {
    std::string path = state_ + "/" + CmdName(cmd) + ".errno";
    if (err == 0)
        unlink(path.c_str());
    else
        WriteFile(path, std::to_string(err));
}

void DeviceFileStandin::FailWrites(int err) const {
    std::string path = state_ + "/write.errno";
    if (err == 0)
        unlink(path.c_str());
    else
        WriteFile(path, std::to_string(err));
}

void DeviceFileStandin::Reply(unsigned cmd, const std::string &bytes) const {
    WriteFile(state_ + "/" + CmdName(cmd) + ".reply", bytes);
}

void DeviceFileStandin::Pointer(unsigned cmd, size_t size) const {
    WriteFile(state_ + "/" + CmdName(cmd) + ".ptr", std::to_string(size));
}

std::vector<IoctlCall> DeviceFileStandin::Calls(unsigned cmd) const {
    std::vector<IoctlCall> calls;
    for (const std::string &line : ReadLines(state_ + "/calls.log")) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        IoctlCall call;
        call.cmd = static_cast<unsigned>(std::stoul(line.substr(0, tab), nullptr, 16));
        call.bytes = Unhex(line.substr(tab + 1));
        if (cmd == 0 || call.cmd == cmd)
            calls.push_back(std::move(call));
    }
    return calls;
}

void DeviceFileStandin::ClearCalls() const {
    unlink((state_ + "/calls.log").c_str());
}

SerialLineStandin::SerialLineStandin(const std::string &node) : node_(node) {
    RequireSandboxOrThrow("SerialLineStandin");
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        Throw("posix_openpt");
    const char *name = ptsname(master_);
    if (name == nullptr)
        Throw("ptsname");
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        Throw(std::string("open ") + name);
    unlink(node.c_str());
    WriteFile(node, "", 0600);
    if (mount(name, node.c_str(), nullptr, MS_BIND, nullptr) != 0)
        Throw("bind " + std::string(name) + " over " + node);
}

SerialLineStandin::~SerialLineStandin() {
    umount2(node_.c_str(), MNT_DETACH);
    unlink(node_.c_str());
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

std::string SerialLineStandin::Received(int wait_ms) const {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    int timeout = wait_ms;
    while (poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        ssize_t n = read(master_, buf, sizeof(buf));
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
        timeout = 50;
    }
    return out;
}

} // namespace vels::test
