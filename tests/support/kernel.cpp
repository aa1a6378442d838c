/*
 * Covers kernel directories with writable tmpfs mounts and writes files into them, with the
 * sandbox check ahead of every mount and write. The write helper for /proc/sys/kernel mounts its
 * own cover when statfs shows none yet, while the one for /sys writes straight to the path it is
 * given.
 */
#include "support/kernel.h"

#include "support/files.h"
#include "support/sandbox.h"

#include <cerrno>
#include <stdexcept>

#include <sys/mount.h>
#include <sys/statfs.h>

namespace vels::test {

namespace {

constexpr const char *kProcSysKernel = "/proc/sys/kernel";
constexpr long kTmpfsMagic = 0x01021994;

bool IsTmpfs(const std::string &path) {
    struct statfs st;
    return statfs(path.c_str(), &st) == 0 && st.f_type == kTmpfsMagic;
}

void MountTmpfs(const std::string &path) {
    if (mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        ThrowErrno("mount tmpfs on " + path);
}

} // namespace

void RequireSandboxOrThrow(const char *what) {
    if (!InSandbox())
        throw std::logic_error(std::string(what) + " is only allowed inside the sandbox");
}

void FabricateProcSysKernel() {
    RequireSandboxOrThrow("FabricateProcSysKernel");
    MountTmpfs(kProcSysKernel);
}

void WriteKernelFile(const std::string &name, const std::string &value) {
    RequireSandboxOrThrow("WriteKernelFile");
    // Another mount would stack an empty tree over the first and hide the files already written
    // there.
    if (!IsTmpfs(kProcSysKernel))
        FabricateProcSysKernel();
    WriteFile(std::string(kProcSysKernel) + "/" + name, value);
}

void FabricateSys(const std::string &subtree) {
    RequireSandboxOrThrow("FabricateSys");
    std::string path = "/sys/" + subtree;
    // The mount target has to exist.
    MkdirP(path);
    MountTmpfs(path);
}

void WriteSysFile(const std::string &relpath, const std::string &value) {
    RequireSandboxOrThrow("WriteSysFile");
    WriteFile("/sys/" + relpath, value);
}

} // namespace vels::test
