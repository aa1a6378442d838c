// The pre-check's blocking checks, in their order: the first that fires ends the run.
#include "updt_builds.h"
#include "updt_compat_internal.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <velsha/ha.h>
#include <velsha/vqx.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/fs.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>
#include <vlibc/service.h>
#include <vlibc/str.h>
#include <vlibc/volume.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace updt::compat {

namespace {

using updt::LeadsToRegularFile;

// Decides whether an upgrade has to be stopped before it starts. BlockingChecks runs the checks in
// turn; each one returns an empty Stop to let the run go on, or one carrying kVerdict to end it. A
// refusal meant for the user is stored through ReasonSet, mostly by way of Block, while Fail stops
// the run without storing a reason itself. The checks pass nothing to each other, so their order
// only settles which obstacle is reported.
constexpr int kVerdict = 62;
// This is 100 * 1024 * 1024. The comparison is strict, so a volume with exactly this much left
// counts as short of room.
constexpr uint64_t kLunReserve = 104857600;

Stop Block(const std::string &reason) {
    ReasonSet("can_continue", "no");
    ReasonSet("reason", reason);
    return Stop{true, kVerdict};
}

Stop Fail() {
    return Stop{true, kVerdict};
}

Stop VmClusterHard(const Messages &m) {
    if (VQXIsRunning() <= 0)
        return {};
    int r = VQXUpgradePreHardCheck();
    // 1 and 2 block the upgrade, 0 lets it pass. A result outside that range is logged and passes
    // too, so a failing query doesn't hold up the upgrade.
    if (r < 0 || r > 2) {
        UPDT_LOG_ERR("Unknown error %d when precheck", r);
        return {};
    }
    if (r == 0)
        return {};
    Stop s = Block(m.Text("vmm_incompatible_upgrade_suggest", 8192));
    UPDT_LOG_ERR("vmm related check fail %d.", r);
    return s;
}

Stop SystemVersion(const Messages &m) {
    UPDT_SYSTEM_INFO sys{};
    int err = 0;
    if (UPDTGetSystemInfo("/", &sys, &err) != 0) {
        UPDT_LOG_ERR("Failed to get system info, errorNum = %d", err);
        UPDT_LOG_ERR("Failed to parse version to update");
        return Fail();
    }
    // Newer builds leave here. For the others the text names the system and the version
    // RequiredVersion picks: a versioncode of 450 is above 402 but not above 499, which gives
    // "5.0".
    if (sys.buildnumber > kLastBuildNeedingInterim)
        return {};
    UPDT_LOG_ERR("orgVXOVersion=%d", sys.versioncode);
    const std::string text = m.Text("not_enough_version", 512);
    const std::string version =
        Cut(std::string(sys.os_name) + " " + RequiredVersion(sys.versioncode), 128);
    const std::string reason = Cut(Fill(text, {version}), 8192);
    ReasonSet("can_continue", "no");
    ReasonSet("reason", reason);
    if (reason.empty())
        return {};
    UPDT_LOG_ERR("Version not enough");
    return Fail();
}

// A volume nearly full that serves LUNs: the update could not keep them writable.
bool LunsWithoutRoom(const char *volume, bool *failed) {
    if (VLIBFSGetAvailSize(volume) > kLunReserve)
        return false;
    // The first of the two files that exists decides alone; the second is looked at only when the
    // first is missing or not a regular file.
    for (const char *sub : {UPDT_PATH_ISCSI_TRG_LUN_CONF, UPDT_PATH_ISCSI_LUN_CONF}) {
        const std::string path = std::string(volume) + sub;
        const char *conf = path.c_str();
        if (!LeadsToRegularFile(conf))
            continue;
        vlibc::SzListPtr sections(VLIBCSzListAlloc(1024));
        if (!sections) {
            UPDT_LOG_ERR("Failed to allocate memory for list. " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
            *failed = true;
            // false alone would read as a volume with room, so *failed is what makes the caller
            // stop the run.
            return false;
        }
        // One section is enough to count the volume as serving LUNs. An empty file or a negative
        // result doesn't.
        return VLIBCFileEnumSection(conf, vlibc::InOut(sections)) > 0;
    }
    return false;
}

Stop IscsiLunSpace(const Messages &m) {
    // The smart pointer owns the whole list and frees it on every return; the loop's v only
    // borrows its nodes.
    std::unique_ptr<VOLUME_INFO, void (*)(VOLUME_INFO *)> volumes(
        VLIBVolumeMountVolAllEnum(0, 3, 0), VLIBVolumeInfoListFree);
    for (VOLUME_INFO *v = volumes.get(); v != nullptr; v = v->pNext) {
        bool failed = false;
        const bool full = LunsWithoutRoom(v->szMountPoint, &failed);
        if (failed) {
            UPDT_LOG_ERR("Failed to pass free volume space hard check for iSCSI LUN updater.");
            return Fail();
        }
        if (!full)
            continue;
        UPDT_LOG_ERR("Out of free space for iSCSI LUN updater. root path: %s", v->szMountPoint);
        const std::string text = m.Text("full_volume_desc", 512);
        // The first full volume ends the loop, so the reason names just that one, as in
        // "text<br>[/volume1]". The mount point and the whole text are cut separately.
        Stop s = Block(Cut(text + "<br>[" + Cut(v->szMountPoint, 32) + "]", 512));
        UPDT_LOG_ERR("Failed to pass free volume space hard check for iSCSI LUN updater.");
        return s;
    }
    return {};
}

Stop LdapUnderHa(const Messages &m) {
    if (HAIsRunning() <= 0)
        return {};
    UPDT_SYSTEM_INFO sys{};
    int err = 0;
    if (UPDTGetSystemInfo("/", &sys, &err) != 0) {
        UPDT_LOG_ERR("Failed to get system info, errorNum = %d", err);
        UPDT_LOG_ERR("Failed to check ldap server enable state.");
        return Fail();
    }
    // Both conditions are needed to block: a build up to the limit and an enabled service. A
    // service query that answers 0 or less passes.
    if (sys.buildnumber > kLastBuildLdapBlockedUnderHa || VLIBServiceIsEnabled("ldap-server") <= 0)
        return {};
    Stop s = Block(Paragraph(m, "ldap_with_vha_desc", 512));
    UPDT_LOG_ERR("Failed to check ldap server enable state.");
    return s;
}

Stop ConflictUnderHa(const Messages &m) {
    if (HAIsRunning() <= 0)
        return {};
    std::string conflicts;
    // Exit status 0 from the version query marks a package as present; any other result leaves it
    // out. Several hits would be joined as "A, B" into one reason.
    for (const char *pkg : {"Vastwell"})
        if (VLIBCExecl(UPDT_TOOL_PKG, PROC_FORK_STD, "version", pkg, nullptr) == 0)
            conflicts = Cut(conflicts.empty() ? pkg : conflicts + ", " + pkg, 512);
    if (conflicts.empty())
        return {};
    Stop s = Block(Cut(Fill(m.Text("not_supported_pkg_for_vha", 512), {conflicts}), 512));
    UPDT_LOG_ERR("Failed to check if any conflict pkg exists.");
    return s;
}

Stop DisasterRecovery(const Messages &m) {
    // The skip file switches this check off whatever the state, and a state query that answers 0
    // or less passes as well.
    if (VLIBCConfSystemdrRunning() <= 0 || access(UPDT_PATH_SKIP_DR_CHECK, F_OK) == 0)
        return {};
    Stop s = Block(Paragraph(m, "block_new_vxo_dr_desc", 512));
    UPDT_LOG_ERR("Failed to upgrade due to some reason in SkarnDR.");
    return s;
}

Stop ContainerOs(const Messages &m) {
    // The tool is started only if it is there, so a system without it passes. Only exit status 0
    // blocks; a tool that fails to run doesn't.
    if (!LeadsToRegularFile(UPDT_TOOL_DVXOCTL) ||
        VLIBCExecl(UPDT_TOOL_DVXOCTL, PROC_FORK_STD, "--check-dvxo-exist", nullptr) != 0)
        return {};
    Stop s = Block(m.Text("VXO7_not_support_dvxo", 1024));
    UPDT_LOG_ERR("Failed to upgrade because DVXO exists.");
    return s;
}

Stop VideoPackage(const Messages &m) {
    // No INFO file means there is nothing to check. Once the file is there, a version that can't
    // be read ends the run instead of passing.
    if (access(UPDT_PATH_VIDMERE_INFO, F_OK) != 0) {
        UPDT_LOG_ERR("Vidmere INFO access failed");
        return {};
    }
    auto parseFailure = [] {
        UPDT_LOG_ERR("Failed to parse version to update");
        return Fail();
    };
    char version[32] = {};
    if (VLIBCFileGetKeyValue(UPDT_PATH_VIDMERE_INFO, "version", version, sizeof version, 0) <= 0) {
        UPDT_LOG_ERR("Failed to get Vidmere's version " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return parseFailure();
    }
    vlibc::SzListPtr parts(VLIBCSzListAlloc(1024));
    if (!parts) {
        UPDT_LOG_ERR("Failed to allocate memory " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return parseFailure();
    }
    int n = VLIBCStrSep(version, "-", vlibc::InOut(parts));
    if (n < 0) {
        UPDT_LOG_ERR("Failed to get Vidmere token from %s. " VLIBC_ERR_FMT, version,
                     VLIBC_ERR_ARGS);
        return parseFailure();
    }
    if (n == 0) {
        UPDT_LOG_ERR("Failed to get Vidmere version from %s", version);
        return parseFailure();
    }
    // The build is the part after the dash: "2.3.4-1234" is compared as 1234. A version without
    // that part goes on to the block, like a build at or below the limit.
    const char *build = VLIBCSzListGet(parts.get(), 1);
    if (build != nullptr && strtol(build, nullptr, 10) > kLastVidmereBuildBlocking)
        return {};
    const std::string text = m.Text("update_to_new_vidmere", 512);
    UPDT_SYSTEM_INFO sys{};
    int err = 0;
    // A failure is only logged here, unlike in SystemVersion: the block is already decided, and
    // the system information just supplies the name shown in the text.
    if (UPDTGetSystemInfo("/", &sys, &err) != 0)
        UPDT_LOG_ERR("Failed to get system info, errorNum = %d. ", err);
    Stop s = Block(Cut(Fill(text, {sys.os_name, sys.os_name}), 1024));
    UPDT_LOG_ERR("Version not enough: Vidmere");
    return s;
}

} // namespace

// Each test relies on the ones before it having failed, so the limits must stay in ascending
// order: 402 gives "4.3", 403 gives "5.0".
const char *RequiredVersion(int versionCode) {
    if (versionCode <= 200)
        return "2.1";
    if (versionCode <= 402)
        return "4.3";
    if (versionCode <= 499)
        return "5.0";
    if (versionCode <= kLastBuildBefore5565)
        return "5.2-5565";
    return "6.0-7321";
}

Stop BlockingChecks(const Messages &m) {
    // A check takes effect only by being in this list. With an old system and a full volume,
    // SystemVersion stops the run first and the volume isn't mentioned.
    for (Stop (*check)(const Messages &) :
         {VmClusterHard, SystemVersion, IscsiLunSpace, LdapUnderHa, ConflictUnderHa,
          DisasterRecovery, ContainerOs, VideoPackage}) {
        Stop s = check(m);
        if (s.stop)
            return s;
    }
    return {};
}

} // namespace updt::compat
