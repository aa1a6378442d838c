// The full update: checks, boot side, root file system and packages, post-action, and the
// two endings. Every failure names its error code, its stage letter and its route back.
#include <updt/boot_loader.h>
#include <updt/boot_patch.h>
#include <updt/extract.h>
#include <updt/info.h>
#include <updt/progress.h>
#include <updt/space.h>
#include <updt/updater.h>
#include <velsha/ha.h>
#include <velsha/vqx.h>
#include <velshw/boot_lock.h>
#include <velshw/disk.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <utility>

#include "boot/boot_file_replace.h"
#include "execute.h"
#include "extract/extract_internal.h"
#include "road.h"
#include "updt_builds.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace updt {

namespace {

constexpr const char *kUpdateDirName = "upd@te";
constexpr const char *kBackupDirName = "velsb@ckup";
constexpr const char *kManutil = "updater_manutil";
constexpr const char *kNoFlashUpdate = "noflashupdate";
constexpr const char *kBootLoaderScript = "uboot_do_upd.sh";
constexpr const char *kSpecialFactoryMarker = ".update_velsboot1";
constexpr const char *kFirmwareTool = "velsfwupgrade";
constexpr const char *kVersionFile = "VERSION";
constexpr const char *kEfiBootDir = "EFI/boot/";
constexpr const char *kOldNetworkTools[] = {"i211Tools.tgz", "i211-tools.txz",
                                            "realtek-r8168-pg-tools.txz"};
constexpr const char *kCongratulations =
    "Congratulations!! The update has been completed!! Do configupdate when next bootup.";

constexpr int kVerifyAttempts = 5;
constexpr int kSpecialFactoryAttempts = 5;
constexpr unsigned kRemountPauseSeconds = 5;

constexpr UPDT_BOOT_IMAGE kBootImageTemplate[UPDT_BOOT_IMAGE_COUNT] = {
    {"zImage", "zImage", 0, 0, 1},     {"rd.gz", "rd.gz", 0, 0, 1},
    {"vendor", "vender", 0, 0, 0},     {"grub_cksum.vels", "grub_cksum.vels", 0, 0, 1},
    {"hda1.tgz", "hda1.tgz", 0, 0, 0}, {"updater", "updater", 0, 0, 0},
    {"VERSION", "VERSION", 0, 0, 0},   {"checksum.vels", "checksum.vels", 0, 0, 0},
};

enum class Route { Direct, Rollback };

// A failure of the road: where it goes and what it reports.
struct Failure {
    int code;
    char letter;
    Route route;
};

class Road {
  public:
    Road(const RunOptions &options, const char *argv0)
        : opt_(options), argv0_(argv0 != nullptr ? argv0 : "") {}
    Road(const Road &) = delete;
    Road &operator=(const Road &) = delete;

    int Run();

  private:
    // Each step gives true to go on, or false after setting failure_.
    bool Fail(int code, char letter, Route route) {
        failure_ = Failure{code, letter, route};
        return false;
    }
    bool OpenCurrentDir();
    bool EnterUpdateDir();
    bool CheckBeforeWork();
    bool CheckSmallUpdateUnique();
    bool PrepareVmCluster();
    void RunManutil();
    bool BootSide();
    bool RunBootLoaderScript();
    bool InstallAndVerifyImages();
    bool SpecialFactoryUpdate();
    bool SpecialFactoryAttempt();
    bool ImagesAndExtraction();
    void DownloadFirmware();
    void PostAction();
    void DumpOldDatabase();

    int SuccessEnding();
    int FailureRoute();
    bool RemoveBackupDirAndReturn();
    int FailureEnding(int code, char letter);

    RunOptions opt_;
    const char *argv0_;
    vlibc::UniqueFd savedDir_;
    bool flashSkipped_ = false;
    char letter_ = 'A';
    UPDT_PATCH_INFO package_{};
    Failure failure_{0, 'A', Route::Direct};
};

bool Road::OpenCurrentDir() {
    vlibc::UniqueFd fd(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        UPDT_LOG_ERR("fail to open current directory. errno=%d, %s", errno, strerror(errno));
        return Fail(kExitOpenCurrentDir, 'A', Route::Direct);
    }
    savedDir_ = std::move(fd);
    return true;
}

bool Road::EnterUpdateDir() {
    char dir[UPDT_UPDATE_DIR_SIZE] = "";
    const char *slash = strrchr(argv0_, '/');
    if (slash == nullptr) {
        snprintf(dir, sizeof(dir), "%s/%s", gUPDTVolumePath, kUpdateDirName);
    } else if (slash == argv0_) {
        snprintf(dir, sizeof(dir), "%s", "/"); // a program in the root directory
    } else {
        snprintf(dir, sizeof(dir), "%.*s", static_cast<int>(slash - argv0_), argv0_);
    }
    if (chdir(dir) != 0) {
        UPDT_LOG_ERR("fail to chdir, errno = %d, %s", errno, strerror(errno));
        return Fail(kExitChdir, 'A', Route::Direct);
    }
    if (getcwd(gUPDTUpdateDir, sizeof(gUPDTUpdateDir)) == nullptr)
        snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", dir);
    return true;
}

bool Road::CheckBeforeWork() {
    if (!opt_.smallUpdate && !gUPDTGroupUpdate) {
        int rc = CheckPackageSize(gUPDTNetworkInstall, &package_);
        if (rc != 0) {
            UPDT_LOG_ERR("fail to analyze, error = %d, %s", rc, strerror(errno));
            return Fail(rc, 'A', Route::Direct);
        }
    }
    if (opt_.smallUpdate && !CheckSmallUpdateUnique()) {
        UPDT_LOG_ERR("fail to analyze smallupdate Unique");
        return Fail(kExitSmallUpdateUnique, 'A', Route::Direct);
    }
    return true;
}

bool Road::CheckSmallUpdateUnique() {
    UPDT_SYSTEM_INFO running{};
    int err = 0;
    if (UPDTGetSystemInfo("/", &running, &err) != 0)
        return false;
    char path[UPDT_UPDATE_DIR_SIZE + 16];
    snprintf(path, sizeof(path), "%s/%s", gUPDTUpdateDir, kVersionFile);
    struct stat st {};
    if (stat(path, &st) != 0 || st.st_size <= 0 || !OwnerReadableRegularFile(st)) {
        UPDT_LOG_ERR("the file [%s] is not exist", path);
        return false;
    }
    char unique[129] = "";
    if (VLIBCFileGetKeyValue(path, "unique", unique, sizeof(unique), 0) <= 0) {
        UPDT_LOG_ERR("Fail to Read Patch Unique");
        return false;
    }
    if (strncmp(running.unique, unique, 128) != 0) {
        UPDT_LOG_ERR("Org Unique = [%.128s], New Unique=[%s]", running.unique, unique);
        return false;
    }
    return true;
}

bool Road::PrepareVmCluster() {
    // A failed test cannot say that the cluster runs.
    if (VQXIsRunning() <= 0 || HAIsRunning())
        return true;
    int code;
    switch (VQXUpgradePrepare()) {
    case 0:
    case 1:
        code = kExitSuccess;
        break;
    case 2:
        code = kExitVqxPrepare2;
        break;
    case 3:
        code = kExitVqxPrepare3;
        break;
    default:
        code = kExitVqxPrepareOther;
        break;
    }
    if (code != 0) {
        UPDT_LOG_ERR("fail to analyze vqx, error = %d", code);
        return Fail(code, 'A', Route::Direct);
    }
    return true;
}

void Road::RunManutil() {
    if (!Exists(kManutil))
        return;
    UPDT_LOG_ERR("%s exist, execute %s", kManutil, kManutil);
    // By full path: the child starts in "/".
    char path[UPDT_UPDATE_DIR_SIZE + 32];
    snprintf(path, sizeof(path), "%s/%s", gUPDTUpdateDir, kManutil);
    if (VLIBCExecl(path, PROC_FORK_STD, gUPDTUpdateDir, gUPDTVolumePath,
                   static_cast<const char *>(nullptr)) != 0)
        UPDT_LOG_ERR("Fail to execute %s", kManutil);
}

bool Road::RunBootLoaderScript() {
    if (!Exists(kBootLoaderScript)) {
        UPDT_LOG_ERR("%s(%d): Skip bootloader update, no %s exists", "VELSRedBootUpdCheckAndApply",
                     __LINE__, kBootLoaderScript);
        return true;
    }
    const Command script = gUPDTGroupUpdate ? Command(UPDT_TOOL_SH, {kBootLoaderScript, "-g"})
                                            : Command(UPDT_TOOL_SH, {kBootLoaderScript});
    // Fixed words only, so the line may go through the shell as the script expects. Only a
    // shell that cannot run fails the step; the script's own status is not looked at.
    if (ShellStatus(script.Text().c_str()) < 0) {
        UPDT_LOG_ERR("%s(%d):Execute %s Error", "VELSRedBootUpdCheckAndApply", __LINE__,
                     script.Text().c_str());
        UPDT_LOG_ERR("fail to check if the uboot update is needed");
        return Fail(kExitBootPrepare, 'P', Route::Direct);
    }
    return true;
}

bool Road::InstallAndVerifyImages() {
    for (int attempt = 0;; ++attempt) {
        if (UPDTBootInstallImages(gUPDTBootImages, UPDT_BOOT_IMAGE_COUNT,
                                  opt_.smallUpdate ? 1 : 0) != 0) {
            UPDT_LOG_ERR("failed to install images");
            if (!gUPDTGroupUpdate)
                UPDTBootRestoreImages(gUPDTBootImages, UPDT_BOOT_IMAGE_COUNT);
            VELSBootPartition2Umount();
            return Fail(kExitBootInstall, 'P', Route::Direct);
        }
        UPDTSetProgress('P', 60);
        if (opt_.smallUpdate)
            return true;
        // Read the images back from the device, not from the page cache of this mount.
        VELSBootPartition2Umount();
        sleep(kRemountPauseSeconds);
        if (VELSBootPartition2Mount() != 0) {
            UPDT_LOG_ERR("fail to unlock boot partition");
            return Fail(kExitBootSide, 'P', Route::Direct);
        }
        if (VELSBootVerifyPatch(VLIBC_PATH_BOOT_MOUNT) == 0)
            return true;
        UPDT_LOG_ERR("failed to verify images, retry %d", attempt);
        if (gUPDTGroupUpdate) {
            VELSBootPartition2Umount();
            return Fail(kExitBootSide, 'P', Route::Direct);
        }
        if (attempt + 1 >= kVerifyAttempts) {
            VELSBootPartition2Umount();
            return Fail(kExitBootSide, 'P', Route::Rollback);
        }
    }
}

bool Road::SpecialFactoryAttempt() {
    // A mount that failed (busy: someone else's mount at the point) is not ours to unmount.
    if (VELSBootPartition1Mount() != 0) {
        UPDT_LOG_ERR("Failed to mount factory partition");
        return false;
    }
    struct Copy {
        const char *name;
        const char *subdir;
    };
    constexpr Copy kCopies[] = {{"rd.gz", ""}, {"zImage", ""}, {"grub.conf", kEfiBootDir}};
    const std::string efiBoot = std::string(VLIBC_PATH_BOOT_MOUNT) + "/" + kEfiBootDir;
    RemoveBootLeftovers(VLIBC_PATH_BOOT_MOUNT);
    RemoveBootLeftovers(efiBoot.c_str());
    bool ok = true;
    for (const Copy &c : kCopies) {
        char destination[128];
        if (c.subdir[0] == '\0')
            snprintf(destination, sizeof(destination), "%s/%s", VLIBC_PATH_BOOT_MOUNT, c.name);
        else
            snprintf(destination, sizeof(destination), "%s/%s%s", VLIBC_PATH_BOOT_MOUNT, c.subdir,
                     c.name);
        // Each image replaced whole: a power cut leaves the old one or the new one.
        if (ReplaceBootFile(c.name, destination, CopyAs::Archive) != 0) {
            UPDT_LOG_ERR("Failed to update %s on velsboot1", c.name);
            ok = false;
            break;
        }
    }
    if (VELSBootPartition1Umount() != 0)
        UPDT_LOG_ERR("Failed to unlock factory partition");
    return ok;
}

bool Road::SpecialFactoryUpdate() {
    for (int attempt = 0; attempt < kSpecialFactoryAttempts; ++attempt) {
        if (SpecialFactoryAttempt())
            return true;
        UPDT_LOG(LOG_INFO, "failed to specially update factory partition, retry %d", attempt);
    }
    UPDT_LOG_ERR("fail to specially upgrade factory partition");
    return Fail(kExitBootSide, 'P', Route::Rollback);
}

bool Road::BootSide() {
    UPDT_LOG_ERR("==== Start flash update ====");
    UPDT_LOG_ERR("This is X86 platform");
    for (const char *tool : kOldNetworkTools) {
        if (UPDTBootFileRemove(tool) < 0)
            return Fail(kExitBootSide, 'A', Route::Direct);
    }
    for (int i = 0; i < UPDT_BOOT_IMAGE_COUNT; ++i)
        gUPDTBootImages[i] = kBootImageTemplate[i];
    UPDT_LOG_ERR("The VelsBoot partitions exist.");
    if (!OpenCurrentDir() || !EnterUpdateDir())
        return false;
    UPDTSetProgress('A', 10);
    letter_ = 'P';
    UPDTSetProgress('P', 0);
    if (!RunBootLoaderScript())
        return false;
    if (VELSBootPartition2Mount() != 0) {
        UPDT_LOG_ERR("fail to unlock boot partition");
        return Fail(kExitBootSide, 'P', Route::Direct);
    }
    UPDTSetProgress('P', 10);
    if (VELSBootInitPatch(gUPDTBootImages, UPDT_BOOT_IMAGE_COUNT) != 0) {
        UPDT_LOG_ERR("fail to initialize patch info");
        VELSBootPartition2Umount();
        return Fail(kExitBootPrepare, 'P', Route::Direct);
    }
    UPDTSetProgress('P', 30);
    if (!gUPDTGroupUpdate && UPDTBootBackupImages(gUPDTBootImages, UPDT_BOOT_IMAGE_COUNT) != 0) {
        UPDT_LOG_ERR("failed to backup images");
        VELSBootPartition2Umount();
        return Fail(kExitBootBackup, 'P', Route::Direct);
    }
    UPDTSetProgress('P', 40);
    if (!InstallAndVerifyImages())
        return false;
    UPDTSetProgress('P', 70);
    if (VELSBootPartition2Umount() != 0)
        UPDT_LOG_ERR("fail to lock boot partition");
    UPDTSetProgress('P', 80);
    int stop = 0;
    if (UPDTFactoryPartitionUpdate(&stop) != 0) {
        UPDT_LOG_ERR("fail to upgrade factory partition");
        return Fail(kExitBootSide, 'P', Route::Rollback);
    }
    if (gUPDTGroupUpdate && Exists(kSpecialFactoryMarker) && !SpecialFactoryUpdate())
        return false;
    if (UPDTBiosUpdate() == -1) {
        UPDT_LOG_ERR("fail to upgrade BIOS");
        return Fail(kExitBootSide, 'P', Route::Rollback);
    }
    UPDTSetProgress('P', 100);
    UPDT_LOG_ERR("==== Finish flash update ====");
    flashSkipped_ = false;
    letter_ = 'C';
    UPDTSetProgress('C', 0);
    return true;
}

bool Road::ImagesAndExtraction() {
    if (!VLIBCConfIsPodunit() && UPDTBackupImagesForMigration() != 0 &&
        VLIBCConfSupportDualHead()) {
        UPDT_LOG_ERR("Failed to backup image");
        return Fail(kExitMigrationBackup, 'C', Route::Rollback);
    }
    if (!opt_.smallUpdate && UPDTExtractPackage(&package_, opt_.decompress ? 1 : 0) < 0) {
        UPDT_LOG_ERR("Fail to move/extract hda1 and packages!!");
        return Fail(kExitExtract, 'C', Route::Rollback);
    }
    return true;
}

void Road::DownloadFirmware() {
    char device[32] = "";
    int ret = VELSDiskSysDevicePathGet(device, sizeof(device));
    if (ret == 0)
        ret = UPDTMountRoot(device);
    if (ret != 0) {
        UPDT_LOG_ERR("fail to mount root partition at /tmpRoot, ret=%d", ret);
        UPDT_LOG_ERR("Failed to download firmwares");
        return;
    }
    if (Exists(kFirmwareTool)) {
        const std::string tool = std::string(gUPDTUpdateDir) + "/" + kFirmwareTool;
        // The directory comes from the command line: an argument, never parsed by a shell.
        const Command download(tool.c_str(),
                               {"--download-fw-with-timeout", gUPDTUpdateDir, UPDT_PATH_TMPROOT});
        if (download.Execute(0) != 0) {
            UPDT_LOG_ERR("%s fail.", download.Text().c_str());
            UPDT_LOG_ERR("Failed to download firmwares");
        }
    }
    // What the tool wrote is on the disk before the success can be reported.
    FlushFileSystem(UPDT_PATH_TMPROOT);
    ret = UPDTUmount(UPDT_PATH_TMPROOT);
    if (ret != 0)
        UPDT_LOG_ERR("fail to umount /tmpRoot, ret=%d", ret);
}

void Road::DumpOldDatabase() {
    char build[256] = "";
    bool ok = true;
    if (RunningBuildRead(build, sizeof(build)) <= 0) {
        UPDT_LOG_ERR("Failed to get build number");
        ok = false;
    } else if (strtol(build, nullptr, 10) <= kLastBuildWithOldDatabase) {
        if (WritePgsqlDumpScript(UPDT_PATH_PGSQL_DUMP_SCRIPT) != 0)
            UPDT_LOG_ERR("failed to create script for upgrading PostgreSQL [%m]");
        int rc = -1;
        if (!Exists(UPDT_PATH_PGSQL_DUMP_SCRIPT))
            VLIBC_ERR_SET(ERR_OPEN_FAILED);
        else
            rc = VLIBCExecl(UPDT_TOOL_SH, PROC_FORK_STD, UPDT_PATH_PGSQL_DUMP_SCRIPT,
                            static_cast<const char *>(nullptr));
        // The script's own non-zero status records nothing: record it here, so the triple
        // printed is this failure's and not an older one.
        if (rc > 0)
            VLIBC_ERR_SET_ERRNO(ERR_EXEC_FAILED, 0);
        if (rc != 0) {
            UPDT_LOG_ERR("failed to dump database" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
            ok = false;
        }
    }
    unlink(UPDT_PATH_PGSQL_DUMP_SCRIPT);
    if (!ok)
        UPDT_LOG_ERR("Failed to dump pgsql database.");
}

void Road::PostAction() {
    if (opt_.smallUpdate)
        ReplaceSasTool(gUPDTUpdateDir, SasToolBy::Copy);
    UPDTSetProgress('C', 100);
    UPDT_LOG_ERR("==== Finish updater post-action ====");
    DumpOldDatabase();
    // Nothing is reported done before it is on the disk: the boot partitions were flushed file
    // by file, the system partition before it was unmounted; the volume now.
    if (UPDTSyncFS() != 0)
        UPDT_LOG_ERR("Failed to flush root fs");
    letter_ = opt_.successS ? 'S' : 'R';
    UPDTSetProgress(letter_, 0);
    UPDT_LOG_ERR("%s", kCongratulations);
    UPDTWriteLog(kCongratulations);
}

bool Road::RemoveBackupDirAndReturn() {
    char backup[4096];
    snprintf(backup, sizeof(backup), "%s/%s", gUPDTVolumePath, kBackupDirName);
    int rc =
        VLIBCExecl(UPDT_TOOL_RM, PROC_FORK_STD, "-rf", backup, static_cast<const char *>(nullptr));
    if (rc != 0)
        UPDT_LOG_ERR("fail to remove %s [%d]", backup, rc);
    bool back = fchdir(savedDir_.get()) == 0;
    savedDir_.reset();
    return back;
}

int Road::FailureRoute() {
    Failure f = failure_;
    bool direct = f.route == Route::Direct;
    if (!direct && !flashSkipped_ && !gUPDTGroupUpdate) {
        if (VELSBootPartition2Mount() != 0) {
            UPDT_LOG_ERR("fail to rollback flash (mount)");
            direct = true;
        } else {
            if (UPDTBootRestoreImages(gUPDTBootImages, UPDT_BOOT_IMAGE_COUNT) != 0)
                UPDT_LOG_ERR("fail to rollback flash (restore)");
            if (VELSBootPartition2Umount() != 0)
                UPDT_LOG_ERR("fail to rollback flash (unmount)");
            UPDTRemovePayload();
        }
    }
    if (!direct) {
        if (!RemoveBackupDirAndReturn())
            return FailureEnding(kExitReturnToDir, f.letter);
        return FailureEnding(f.code, f.letter);
    }
    if (savedDir_) {
        (void)!fchdir(savedDir_.get());
        savedDir_.reset();
    }
    return FailureEnding(f.code, f.letter);
}

int Road::FailureEnding(int code, char letter) {
    char build[16] = "";
    if (RunningBuildRead(build, sizeof(build)) <= 0)
        UPDT_LOG_ERR("Failed to get build number " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    if (strcmp(build, kBuildKeepingUpgradeReasons) == 0) {
        UPDT_LOG_ERR("Start reset reason for v.%s ", build);
        ResetUpgradeReasons();
    } else {
        UPDT_LOG_ERR("No need to reset reason for v.%s ", build);
    }
    char message[256];
    snprintf(message, sizeof(message), "Failed to accomplish the update! (errno = %d)", code);
    UPDT_LOG_ERR("%s", message);
    UPDTWriteLog(message);
    if (UPDTSyncFS() != 0)
        UPDT_LOG_ERR("Failed to flush root fs");
    UPDTSetProgress(letter, -code);
    return code;
}

int Road::SuccessEnding() {
    if (!RemoveBackupDirAndReturn())
        return FailureEnding(kExitReturnToDir, letter_);
    if (UPDTSyncFS() != 0)
        UPDT_LOG_ERR("Failed to flush root fs");
    UPDTSetProgress(letter_, 0);
    return kExitSuccess;
}

int Road::Run() {
    if (!OpenCurrentDir())
        return FailureEnding(failure_.code, failure_.letter); // nothing to return to
    if (!EnterUpdateDir() || !CheckBeforeWork() || !PrepareVmCluster())
        return FailureRoute();
    RunManutil();
    if (Exists(kNoFlashUpdate)) {
        UPDT_LOG_ERR("==== Skip flash update ====");
        flashSkipped_ = true;
        letter_ = 'C';
        UPDTSetProgress('C', 0);
    } else if (!BootSide()) {
        return FailureRoute();
    }
    letter_ = 'C';
    if (!gUPDTGroupUpdate) {
        if ((opt_.imageBackup || !opt_.smallUpdate) && !ImagesAndExtraction())
            return FailureRoute();
        DownloadFirmware();
    }
    PostAction();
    return SuccessEnding();
}

} // namespace

int RunFullUpdate(const RunOptions &options, const char *argv0) {
    Road road(options, argv0);
    return road.Run();
}

} // namespace updt
