// The pre-check's warning checks: each fills one slot of the reason the user must read.
#include "updt_compat_internal.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <velsha/vqx.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/fs.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/str.h>
#include <vlibc/volume.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace updt::compat {

namespace {

using updt::LeadsToRegularFile;

struct PackageRow {
    const char *id, *name;
};
const PackageRow kIncompatible[] = {{"Glimmerbay", "Glimmerbay"}, {"Orbitnest", "Orbitnest"}};
const PackageRow kNeverSupported[] = {{"Tallowfen", "Tallowfen"},
                                      {"Brindlequay", "Brindlequay"},
                                      {"Copperwick", "Copper Wick"},
                                      {"Marlowgate", "Marlow Gate"},
                                      {"Fernhollow", "Fern Hollow"}};

template <size_t N> void InUse(const PackageRow (&rows)[N], VLIBSZLIST **list) {
    for (const PackageRow &row : rows) {
        char enabled[4096];
        snprintf(enabled, sizeof enabled, UPDT_FMT_PKG_ENABLED, row.id);
        if (!LeadsToRegularFile(enabled))
            continue;
        const std::string item = Cut(
            std::string("<li style=\"list-style-position: inside;\">") + row.name + "</li>", 1024);
        if (VLIBCSzListPush(list, item.c_str()) < 0)
            UPDT_LOG_ERR("Failed to append %s to list", row.name);
    }
}

std::string Joined(const VLIBSZLIST *list, const char *failure) {
    char buf[2048] = {};
    if (VLIBCSzListDump2Str(list, "", buf, sizeof buf) < 0) {
        UPDT_LOG_ERR("%s", failure);
        buf[0] = '\0';
    }
    return buf;
}

// 0, or -1 when the lists cannot be allocated.
int PackageLists(const Messages &m, std::string &slot) {
    vlibc::SzListPtr incompatible(VLIBCSzListAlloc(512)), never(VLIBCSzListAlloc(512));
    if (!incompatible || !never) {
        UPDT_LOG_ERR("Failed to allocate list");
        return -1;
    }
    InUse(kIncompatible, vlibc::InOut(incompatible));
    InUse(kNeverSupported, vlibc::InOut(never));
    const bool haveA = incompatible->count > 0, haveB = never->count > 0;
    if (!haveA && !haveB)
        return 0;
    const std::string headA = m.Text("incompatible_desc", 512);
    const std::string headB = m.Text("never_support_desc", 512);
    const std::string listA =
        Joined(incompatible.get(), "Failed to dump incompatible list to string");
    const std::string listB = Joined(never.get(), "Failed to dump never_support list to string");
    if (haveA && haveB)
        slot = headA + listA + "<br>" + headB + listB + "<br>";
    else if (haveA)
        slot = headA + listA + "<br>";
    else
        slot = headB + listB + "<br>";
    slot = Cut(slot, 8192);
    return 0;
}

// The number part of a package version at index of its pieces split by delimiter; false
// (logged with what) when it cannot be read.
bool VersionPiece(const char *info, const char *delimiter, int index, const char *what,
                  std::string &piece) {
    char version[32] = {};
    if (VLIBCFileGetKeyValue(info, "version", version, sizeof version, 0) <= 0) {
        UPDT_LOG_ERR("Failed to get %s version " VLIBC_ERR_FMT, what, VLIBC_ERR_ARGS);
        return false;
    }
    vlibc::SzListPtr parts(VLIBCSzListAlloc(1024));
    if (!parts) {
        UPDT_LOG_ERR("Failed to allocate memory " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return false;
    }
    int n = VLIBCStrSep(version, delimiter, vlibc::InOut(parts));
    if (n < 0) {
        UPDT_LOG_ERR("Failed to get %s token from %s. " VLIBC_ERR_FMT, what, version,
                     VLIBC_ERR_ARGS);
        return false;
    }
    const char *p = VLIBCSzListGet(parts.get(), index);
    if (n == 0 || p == nullptr) {
        UPDT_LOG_ERR("Failed to get %s version from %s", what, version);
        return false;
    }
    piece = p;
    return true;
}

std::string Tabulon(const Messages &m) {
    if (access(UPDT_PATH_TABULON_INFO, F_OK) != 0)
        return "";
    std::string major;
    if (!VersionPiece(UPDT_PATH_TABULON_INFO, ".", 0, "Deskora", major))
        return "";
    long v = strtol(major.c_str(), nullptr, 10);
    if (v != 1 && v != 2)
        return "";
    return Paragraph(m,
                     LeadsToRegularFile(UPDT_PATH_NIMBREL_INFO)
                         ? "update_to_deskora3_and_replace_cloud"
                         : "update_to_deskora3",
                     512);
}

std::string VmClusterSoft(const Messages &m) {
    if (VQXIsRunning() <= 0)
        return "";
    int r = VQXUpgradePreSoftCheck();
    if (r == 1)
        return Paragraph(m, "vmm_will_enter_incompatible_after_update_desc", 512);
    if (r != 0)
        UPDT_LOG_ERR("VMM precheck softcheck error: [%d].", r);
    return "";
}

} // namespace

int CheckPackageSizeFullVolume(const UPDT_PATCH_INFO &patch) {
    constexpr const char *kName = "CheckPackageSizeFullVolume";
    vlibc::SzListPtr paths(VLIBCSzListAlloc(1024));
    int err = -1;
    if (paths) {
        VLIB_FS_FILTER filter{UPDT_PATH_VOLUME_PREFIX, 0};
        int r = VLIBFSPathEnum(&filter, vlibc::InOut(paths));
        if (r < 0) {
            UPDT_LOG_ERR("Failed to enumerate file system path, errno=%d \n", VLIBCErrGet());
        } else {
            int external = 0;
            bool internal = false, enough = false;
            for (int i = 0; i < paths->count && !enough; i++) {
                const char *path = VLIBCSzListGet(paths.get(), i);
                int num = 0, kind = 0;
                if (path == nullptr)
                    continue;
                if (VLIBVolumePathParse(path, &num, &kind) < 0 || kind != VOLUME_KIND_INTERNAL) {
                    external++;
                    continue;
                }
                internal = true;
                enough = (VLIBFSGetAvailSize(path) >> 10) > 2 * patch.packageextractsize;
            }
            if (internal)
                UPDT_LOG_ERR("[%s] Find [%d] internal volume, external volume count= [%d]", kName,
                             paths->count, external);
            err = internal && !enough ? -1 : 0;
        }
    }
    UPDT_LOG_ERR("%s, err=%d", kName, err);
    return err;
}

int WarningChecks(const Messages &m, const std::string &updateDir, Warnings &w) {
    auto failed = [] {
        UPDT_LOG_ERR("soft check failed");
        return 62;
    };
    if (PackageLists(m, w.packages) != 0)
        return failed();
    UPDT_PATCH_INFO patch{};
    int err = 0;
    if (UPDTGetPatchInfo(updateDir.c_str(), &patch, &err) != 0) {
        UPDT_LOG_ERR("Failed to get patch info, errorNum = %d", err);
        return failed();
    }
    if (CheckPackageSizeFullVolume(patch) != 0)
        w.space = Paragraph(m, "full_volume_desc", 512);
    w.tabulon = Tabulon(m);
    w.vmm = VmClusterSoft(m);
    w.firmware = DiskDatabaseRefresh(m, updateDir, patch.buildnumber);
    return 0;
}

} // namespace updt::compat
