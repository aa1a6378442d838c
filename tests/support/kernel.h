// Fabricated kernel files inside the appliance sandbox. The sandbox's /proc/sys is the host's
// (read-only) and its /sys starts empty; these helpers cover them with tmpfs trees the test
// fills. Every function refuses (throws) outside the sandbox, so the host is never touched.
#pragma once

#include <string>

namespace vels::test {

// Covers /proc/sys/kernel with an empty writable tmpfs (again on each call: a fresh tree).
void FabricateProcSysKernel();

// Writes /proc/sys/kernel/<name> (after FabricateProcSysKernel, which it calls when needed).
void WriteKernelFile(const std::string &name, const std::string &value);

// Covers /sys/<subtree> (e.g. "block/sda") with an empty writable tmpfs, creating it first.
void FabricateSys(const std::string &subtree);

// Writes /sys/<relpath>, creating its directories.
void WriteSysFile(const std::string &relpath, const std::string &value);

// Throws std::logic_error unless the test runs inside the appliance sandbox.
void RequireSandboxOrThrow(const char *what);

} // namespace vels::test
