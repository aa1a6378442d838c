// vels-sandbox: runs one command inside a private appliance sandbox.
//
//   vels-sandbox [--host-sys] [--fake-proc-sys-kernel] [--strict] [--verbose] -- CMD ARGS...
//
// The command runs in its own mount, IPC, UTS and PID namespaces, chrooted into an overlay of
// the host root whose upper layer is a tmpfs, with fresh /tmp, /run and /var/log, a /dev of its
// own (basic nodes, loop-control and loop0..255), /proc mounted anew with the kernel's settings
// read-only (--fake-proc-sys-kernel covers /proc/sys/kernel with a tmpfs), an empty /sys tmpfs
// for fabricated trees (--host-sys: the host's, read-only), and a syslog stand-in on /dev/log
// that appends every message to /var/log/sandbox-syslog. Everything lives in memory and in
// namespaces that vanish with the sandbox; loop devices, which are the machine's, are detached
// at the end. The exit status is the command's (128+N when it was killed by signal N).
//
// Without root, or when the kernel refuses the namespaces or mounts, the command is executed
// directly with VELS_SANDBOX_UNAVAILABLE set to the reason, so sandboxed tests skip themselves
// (--strict turns that into exit status 125 instead).
//
// The project's source and build trees are bound in read-only at their own paths, so they are
// there also when they lie under a directory the sandbox replaces (a checkout in /tmp) or on a
// file system of their own that the overlay of / does not show.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vlibc/owners.hpp>

#include "syslog_standin.h"

namespace {

constexpr const char *kStaging = "/tmp"; // covered by a private tmpfs inside the namespace
constexpr const char *kHostname = "vels-sandbox";
constexpr const char *kMarker = "/.vels-sandbox";
using vels::sandbox::kSyslogFile;
using vels::sandbox::kSyslogSocket;
constexpr int kLoopDevices = 256;
constexpr int kSetupFailed = 125;

// The trees the tests run from; the build passes them in.
#ifndef VELS_SANDBOX_KEEP_DIRS
#define VELS_SANDBOX_KEEP_DIRS ""
#endif
constexpr const char *kKeepDirs = VELS_SANDBOX_KEEP_DIRS; // separated by ':'

struct Options {
    bool host_sys = false;
    bool fake_proc_sys_kernel = false;
    bool strict = false;
    bool verbose = false;
    char **cmd = nullptr;
};

struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string &what) {
    throw SetupError(what + ": " + std::strerror(errno));
}

void Mount(const char *src, const std::string &dst, const char *type, unsigned long flags,
           const std::string &data = "") {
    if (mount(src, dst.c_str(), type, flags, data.empty() ? nullptr : data.c_str()) != 0)
        Fail("mount " + std::string(type ? type : "bind") + " on " + dst);
}

void MkdirP(const std::string &path, mode_t mode = 0755) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
                Fail("mkdir " + part);
        }
    }
}

void MountTmpfs(const std::string &dst, const char *mode) {
    MkdirP(dst);
    Mount("tmpfs", dst, "tmpfs", MS_NOSUID | MS_NODEV, std::string("mode=") + mode);
}

void Node(const std::string &path, mode_t type_mode, unsigned major, unsigned minor) {
    if (mknod(path.c_str(), type_mode, makedev(major, minor)) != 0)
        Fail("mknod " + path);
    chmod(path.c_str(), type_mode & 07777); // undo the umask
}

void Symlink(const char *target, const std::string &path) {
    if (symlink(target, path.c_str()) != 0)
        Fail("symlink " + path);
}

void BuildDev(const std::string &root) {
    const std::string dev = root + "/dev";
    Mount("tmpfs", dev, "tmpfs", MS_NOSUID, "mode=0755");
    struct CharNode {
        const char *name;
        unsigned major, minor;
    };
    for (const CharNode &n :
         {CharNode{"null", 1, 3}, CharNode{"zero", 1, 5}, CharNode{"full", 1, 7},
          CharNode{"random", 1, 8}, CharNode{"urandom", 1, 9}, CharNode{"tty", 5, 0}})
        Node(dev + "/" + n.name, S_IFCHR | 0666, n.major, n.minor);
    Node(dev + "/loop-control", S_IFCHR | 0660, 10, 237);
    for (int i = 0; i < kLoopDevices; ++i)
        Node(dev + "/loop" + std::to_string(i), S_IFBLK | 0660, 7, static_cast<unsigned>(i));
    MountTmpfs(dev + "/shm", "1777");
    MkdirP(dev + "/pts");
    Mount("devpts", dev + "/pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,ptmxmode=0666");
    Symlink("pts/ptmx", dev + "/ptmx");
    Symlink("/proc/self/fd", dev + "/fd");
    Symlink("/proc/self/fd/0", dev + "/stdin");
    Symlink("/proc/self/fd/1", dev + "/stdout");
    Symlink("/proc/self/fd/2", dev + "/stderr");
}

// A host directory held open before the staging tmpfs hides it.
struct KeptDir {
    std::string path;
    vlibc::UniqueFd fd;
};

std::vector<KeptDir> OpenKeptDirs() {
    std::vector<std::string> paths;
    std::istringstream list(kKeepDirs);
    for (std::string p; std::getline(list, p, ':');) {
        if (!p.empty() && p[0] == '/')
            paths.push_back(p);
    }
    // Outer trees first: a tree inside one already carried over needs nothing more.
    std::sort(paths.begin(), paths.end());
    std::vector<KeptDir> kept;
    for (const std::string &p : paths) {
        bool inside = false;
        for (const KeptDir &k : kept)
            inside = inside || p == k.path || p.rfind(k.path + "/", 0) == 0;
        vlibc::UniqueFd fd(open(p.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!inside && fd.get() >= 0)
            kept.push_back(KeptDir{p, std::move(fd)});
    }
    return kept;
}

// The same trees whatever the overlay shows of them; read-only, so no test changes them.
void CarryKeptDirs(const std::string &root, const std::vector<KeptDir> &kept) {
    for (const KeptDir &k : kept) {
        const std::string inside = root + k.path;
        MkdirP(inside);
        const std::string src = "/proc/self/fd/" + std::to_string(k.fd.get());
        Mount(src.c_str(), inside, nullptr, MS_BIND | MS_REC);
        Mount(nullptr, inside, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY);
    }
}

// Builds the new root under the staging tmpfs and returns its path.
std::string BuildRoot(const Options &opt) {
    const std::vector<KeptDir> kept = OpenKeptDirs();
    Mount("vels-sandbox", kStaging, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700");
    const std::string stage = kStaging;
    std::string root = stage + "/root";
    for (const char *d : {"/upper", "/work", "/root"})
        MkdirP(stage + d, 0700);
    Mount("overlay", root, "overlay", 0,
          "lowerdir=/,upperdir=" + stage + "/upper,workdir=" + stage + "/work");
    chmod(root.c_str(), 0755);

    MountTmpfs(root + "/tmp", "1777");
    MountTmpfs(root + "/run", "0755");
    MountTmpfs(root + "/var/log", "0755");
    BuildDev(root);

    MkdirP(root + "/proc");
    Mount("proc", root + "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC);
    // The kernel's settings are the host's: read-only unless a test covers them with a tmpfs.
    Mount((root + "/proc/sys").c_str(), root + "/proc/sys", nullptr, MS_BIND | MS_REC);
    Mount(nullptr, root + "/proc/sys", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY);
    if (opt.fake_proc_sys_kernel)
        MountTmpfs(root + "/proc/sys/kernel", "0555");

    MkdirP(root + "/sys");
    if (opt.host_sys) {
        Mount("/sys", root + "/sys", nullptr, MS_BIND | MS_REC);
        Mount(nullptr, root + "/sys", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY);
    } else {
        // An empty tree: tests fabricate the appliance's sysfs files they need.
        Mount("tmpfs", root + "/sys", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755");
    }

    CarryKeptDirs(root, kept);

    vlibc::UniqueFd marker(open((root + kMarker).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    if (marker.get() < 0)
        Fail(std::string("create ") + kMarker);
    return root;
}

void StartSyslog() {
    std::string error;
    if (vels::sandbox::StartSyslogStandin(kSyslogSocket, kSyslogFile, error) < 0)
        throw SetupError(error);
}

// Devices of the file systems mounted in the sandbox, from /proc/self/mountinfo.
std::set<dev_t> SandboxDevices(dev_t host_root) {
    std::set<dev_t> devs;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, devno;
        fields >> id >> parent >> devno;
        unsigned major = 0, minor = 0;
        if (std::sscanf(devno.c_str(), "%u:%u", &major, &minor) == 2 &&
            makedev(major, minor) != host_root)
            devs.insert(makedev(major, minor));
    }
    return devs;
}

// Loop devices are the machine's, not the sandbox's: one a test attached without autoclear
// would outlive the sandbox. Attached loop devices are the ones in /proc/partitions.
void ReleaseLoopDevices(dev_t host_root) {
    std::set<dev_t> ours = SandboxDevices(host_root);
    std::ifstream in("/proc/partitions");
    for (std::string line; std::getline(in, line);) {
        unsigned major = 0, minor = 0;
        unsigned long long blocks = 0;
        char name[64];
        if (std::sscanf(line.c_str(), "%u %u %llu %63s", &major, &minor, &blocks, name) != 4 ||
            major != 7)
            continue;
        std::string path = std::string("/dev/") + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            mknod(path.c_str(), S_IFBLK | 0600, makedev(major, minor));
        vlibc::UniqueFd loop(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        loop_info64 info{};
        if (loop.get() < 0 || ioctl(loop.get(), LOOP_GET_STATUS64, &info) != 0)
            continue;
        // Still in use (mounted): the kernel then only sets autoclear, which is what we want.
        if (ours.count(static_cast<dev_t>(info.lo_device)) != 0)
            ioctl(loop.get(), LOOP_CLR_FD, 0);
    }
}

volatile sig_atomic_t g_stop = 0;
volatile pid_t g_init = 0;

void OnStopInInit(int) {
    g_stop = 1;
}

// The sandbox's PID 1 sees only the signals it handles: pass termination on so that it can
// still clean up.
void ForwardToInit(int) {
    if (g_init > 0)
        kill(g_init, SIGTERM);
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

int StatusOf(int wstatus) {
    if (WIFEXITED(wstatus))
        return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        return 128 + WTERMSIG(wstatus);
    return 1;
}

[[noreturn]] void ExecCommand(char **cmd) {
    execvp(cmd[0], cmd);
    std::fprintf(stderr, "vels-sandbox: cannot run %s: %s\n", cmd[0], std::strerror(errno));
    _exit(127);
}

[[noreturn]] void RunUnsandboxed(const Options &opt, const std::string &reason) {
    if (opt.strict) {
        std::fprintf(stderr, "vels-sandbox: %s\n", reason.c_str());
        _exit(kSetupFailed);
    }
    if (opt.verbose)
        std::fprintf(stderr, "vels-sandbox: running unsandboxed: %s\n", reason.c_str());
    unsetenv("VELS_SANDBOX");
    setenv("VELS_SANDBOX_UNAVAILABLE", reason.c_str(), 1);
    ExecCommand(opt.cmd);
}

// Inside, commands run as root on the appliance do: the system directories are on the search
// path even when the caller's environment had none (mkfs, losetup and the like live there).
void RootPath() {
    const char *path = getenv("PATH");
    if (path == nullptr || *path == '\0') {
        setenv("PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", 1);
        return;
    }
    std::string p = path;
    for (const char *dir : {"/usr/sbin", "/sbin"}) {
        if ((":" + p + ":").find(std::string(":") + dir + ":") == std::string::npos)
            p += std::string(":") + dir;
    }
    setenv("PATH", p.c_str(), 1);
}

// PID 1 of the sandbox: sets it up, runs the command, reaps every orphan, and returns the
// command's status. When it exits, the kernel kills whatever the command left behind.
[[noreturn]] void Init(const Options &opt, const std::string &cwd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct stat host_root {};
    stat("/", &host_root);
    try {
        if (unshare(CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWUTS) != 0)
            Fail("cannot create namespaces");
        // Nothing mounted from here on may reach the host.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            Fail("cannot make mounts private");
        std::string root = BuildRoot(opt);
        if (sethostname(kHostname, std::strlen(kHostname)) != 0)
            Fail("sethostname");
        if (chroot(root.c_str()) != 0)
            Fail("chroot");
        if (chdir(cwd.c_str()) != 0 && chdir("/") != 0)
            Fail("chdir");
        StartSyslog();
    } catch (const SetupError &e) {
        umount2(kStaging, MNT_DETACH);
        RunUnsandboxed(opt, std::string("sandbox set-up failed: ") + e.what());
    }

    setenv("VELS_SANDBOX", "1", 1);
    unsetenv("VELS_SANDBOX_UNAVAILABLE");
    RootPath();
    pid_t cmd = fork();
    if (cmd < 0) {
        std::perror("vels-sandbox: fork");
        _exit(kSetupFailed);
    }
    if (cmd == 0) {
        prctl(PR_SET_PDEATHSIG, 0);
        ExecCommand(opt.cmd);
    }
    Handle(SIGTERM, OnStopInInit);
    int status = 1;
    for (;;) {
        int ws = 0;
        pid_t pid = waitpid(-1, &ws, 0);
        if (pid < 0) {
            if (errno == EINTR && !g_stop)
                continue;
            status = 128 + SIGTERM;
            break;
        }
        if (pid == cmd) {
            status = StatusOf(ws);
            break;
        }
    }
    // Whatever the command left running goes now, then every loop device still attached to a
    // file inside the sandbox is set to detach itself once the sandbox's mounts are gone.
    kill(-1, SIGKILL);
    signal(SIGTERM, SIG_IGN);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    ReleaseLoopDevices(host_root.st_dev);
    _exit(status);
}

void Usage() {
    std::fprintf(stderr, "usage: vels-sandbox [--host-sys] [--fake-proc-sys-kernel] [--strict] "
                         "[--verbose] -- CMD ARGS...\n");
}

} // namespace

int main(int argc, char **argv) {
    Options opt;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--host-sys")
            opt.host_sys = true;
        else if (a == "--fake-proc-sys-kernel")
            opt.fake_proc_sys_kernel = true;
        else if (a == "--strict")
            opt.strict = true;
        else if (a == "--verbose" || a == "-v")
            opt.verbose = true;
        else if (a.rfind("-", 0) == 0) {
            Usage();
            return 2;
        } else
            break;
    }
    if (i >= argc) {
        Usage();
        return 2;
    }
    opt.cmd = argv + i;

    if (geteuid() != 0)
        RunUnsandboxed(opt, "the appliance sandbox needs root");
    std::vector<char> buf(4096);
    std::string cwd = getcwd(buf.data(), buf.size()) ? buf.data() : "/";

    // A fork straight into a new PID namespace (clone with fork semantics): unshare would
    // leave this process unable to fork again once the namespace's init has gone.
    pid_t init = static_cast<pid_t>(
        syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
    if (init < 0)
        RunUnsandboxed(opt, std::string("cannot create a PID namespace: ") + std::strerror(errno));
    if (init == 0)
        Init(opt, cwd);
    g_init = init;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        Handle(sig, ForwardToInit);
    int ws = 0;
    while (waitpid(init, &ws, 0) < 0) {
        if (errno != EINTR) {
            std::perror("vels-sandbox: waitpid");
            return kSetupFailed;
        }
    }
    return StatusOf(ws);
}
