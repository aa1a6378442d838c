// Fixtures of the VM-cluster checks' sandboxed tests: the running version, the package's tools as
// stand-ins and the markers.
#pragma once

#include "support/files.h"
#include "support/standins.h"

#include <map>
#include <string>

namespace vels::test::vqx {

inline const std::string kTool = "/var/packages/Hypertane/target/bin/velsvqxtool";
inline const std::string kGuest = "/var/packages/Hypertane/target/bin/velsvqxguest";
inline const std::string kPrepareSystem = "/usr/vels/bin/velsvqxupgradeprepare";
inline const std::string kPreparePackage =
    "/var/packages/Hypertane/target/bin/velsvqxupgradeprepare";
inline const std::string kInfo = "/usr/vels/etc/vqx/vqxinfo.conf";
inline const std::string kUpgrading = "/usr/vels/etc/vqx/incompatible.upgrading";
inline const std::string kOverride = "/tmp/vqx.compatibility.record.overwrite.qc";
inline const std::string kForce = "/tmp/.vqx.force.incompatible.upgrade";
inline const std::string kVersion = "/etc.defaults/VERSION";

inline void WriteVersion(const std::string &build, const std::string &smallFix = "0") {
    if (smallFix.empty())
        WriteSettings(kVersion, {{"buildnumber", build}});
    else
        WriteSettings(kVersion, {{"buildnumber", build}, {"smallfixnumber", smallFix}});
}

// Installs the scripted stand-in at path, exiting with the given status per first argument
// ("*" for any other).
inline void InstallScripted(const std::string &path, const std::map<std::string, int> &statuses) {
    InstallStandin("scripted", path);
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string control;
    for (const auto &[arg, status] : statuses)
        control += arg + " " + std::to_string(status) + "\n";
    WriteFile("/tmp/standin-" + name + ".status", control);
}

// The first arguments of the recorded calls of one stand-in, in order, "" for none.
inline std::vector<std::string> CallArgs(const std::string &name) {
    std::vector<std::string> args;
    for (const StandinCall &c : StandinCalls(name))
        args.push_back(c.args.empty() ? "" : c.args[0]);
    return args;
}

} // namespace vels::test::vqx
