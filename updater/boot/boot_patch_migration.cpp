// UPDTBackupImagesForMigration: a copy of the update's system patch files with their checksum
// lines under "/.vels/patch" of the installed system, for system migration and recovery.
#include <updt/boot_patch.h>
#include <updt/extract.h>
#include <updt/info.h>
#include <updt/updater.h>
#include <velshw/disk.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <vlibc/owners.hpp>

#include "boot_file_replace.h"
#include "boot_patch_internal.h"
#include "execute.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace {

constexpr const char *kChecksumFile = "checksum.vels";
constexpr size_t kListBytes = 8192;
constexpr int kRows = kListBytes / UPDT_PAYLOAD_ROW;

// A file system that cannot be asked fails (-1); a shortfall only logs: the copy is tried even
// when the accounting says it will not fit.
int CheckSpace(const char (*names)[UPDT_PAYLOAD_ROW], int count) {
    struct statfs fs;
    if (statfs(UPDT_PATH_TMPROOT, &fs) != 0) {
        UPDT_LOG_ERR("failed to statfs %s", UPDT_PATH_TMPROOT);
        UPDT_LOG_ERR("not enough space for backup vels image.");
        return -1;
    }
    // Measured against the free space, the smaller and safer of the two measures.
    long long left = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_bsize);
    for (int i = 0; i < count; ++i) {
        struct stat st;
        if (stat(names[i], &st) != 0) {
            UPDT_LOG_ERR("can't stat file %s", names[i]);
            return 0;
        }
        left -= static_cast<long long>(st.st_blocks) * 512;
    }
    if (left < 0)
        UPDT_LOG_ERR("not enough space.");
    return 0;
}

// The recovery copy on the disk before anything is reported done: each file, the list, the
// directories up to the system partition's root, and what the tree copies hold below them.
bool FlushCopy(const char (*names)[UPDT_PAYLOAD_ROW], int count, const char *target) {
    bool ok = true;
    for (int i = 0; i < count; ++i)
        ok = updt::Flush(updt::boot::Join(target, names[i]).c_str()) && ok;
    ok = updt::Flush(updt::boot::Join(target, kChecksumFile).c_str()) && ok;
    std::string dir(target);
    while (ok && dir.size() > strlen(UPDT_PATH_TMPROOT)) {
        ok = updt::Flush(dir.c_str());
        dir.resize(dir.rfind('/'));
    }
    return updt::FlushFileSystem(UPDT_PATH_TMPROOT) && ok;
}

int CopyFiles(const char (*names)[UPDT_PAYLOAD_ROW], int count, const char *target) {
    vlibc::UniqueFd recover(updt::OpenFreshFile(UPDT_PATH_CKSUM_RECOVER));
    if (recover.get() < 0) {
        UPDT_LOG_ERR("Failed to create %s [%m]", UPDT_PATH_CKSUM_RECOVER);
        return -1;
    }
    int result = 0;
    for (int i = 0; i < count && result == 0; ++i) {
        if (updt::Command(UPDT_TOOL_CP, {"-rf", names[i], target}).Run() != 0) {
            UPDT_LOG_ERR("fail to backup image files. file(%s), to path(%s)", names[i], target);
            result = -1;
            break;
        }
        int rc =
            updt::Command(UPDT_TOOL_GREP, {"-i", names[i], kChecksumFile}).RunTo(recover.get());
        if (rc != 0) {
            UPDT_LOG_ERR("failed to get checksum, file(%s), Error[%d]", names[i], rc);
            result = -1;
        }
    }
    recover.reset();
    if (result == 0 && updt::Command(UPDT_TOOL_CP, {"-af", UPDT_PATH_CKSUM_RECOVER,
                                                    updt::boot::Join(target, kChecksumFile)})
                               .Run() != 0) {
        UPDT_LOG_ERR("failed to update recover patch checksum");
        result = -1;
    }
    // The list is in place (or the backup failed): the work file has done its job.
    unlink(UPDT_PATH_CKSUM_RECOVER);
    if (result == 0 && !FlushCopy(names, count, target))
        result = -1;
    return result;
}

int Backup() {
    static char names[kRows][UPDT_PAYLOAD_ROW];
    int count = 0;
    std::memset(names, 0, sizeof(names));
    if (UPDTListPayload(".", names, sizeof(names), &count) != 0) {
        UPDT_LOG_ERR("fail to get system patch file names");
        return -1;
    }
    char device[4096] = "";
    if (VELSDiskSysDevicePathGet(device, sizeof(device)) != 0 || UPDTMountRoot(device) != 0) {
        UPDT_LOG_ERR("fail to mount root partition at %s", UPDT_PATH_TMPROOT);
        return -1;
    }
    char target[1024];
    snprintf(target, sizeof(target), "%s%s", UPDT_PATH_TMPROOT, UPDT_PATH_RECOVER_PATCH_DIR);
    if (CheckSpace(names, count) != 0)
        return -1;

    int rc =
        VLIBCExecl(UPDT_TOOL_RM, PROC_FORK_STD, "-rf", target, static_cast<const char *>(nullptr));
    if (rc != 0)
        UPDT_LOG_ERR("fail to clear vels boot folder (%s). WEXITSTATUS()=%d", target, rc);
    errno = 0;
    rc = VLIBCExecl(UPDT_TOOL_MKDIR, PROC_FORK_STD, "-p", "-m", "0755", target,
                    static_cast<const char *>(nullptr));
    if (rc != 0 && errno != EEXIST) {
        UPDT_LOG_ERR("fail to create vels boot folder (%s). WEXITSTATUS()=%d", target, rc);
        UPDT_LOG_ERR("fail to make vels boot folder (%s).", target);
        return -1;
    }
    if (CopyFiles(names, count, target) != 0) {
        UPDT_LOG_ERR("fail to back up image to %s", target);
        return -1;
    }
    UPDT_LOG_ERR("successfully backup image for System Migration in path (%s).", target);
    return 0;
}

} // namespace

extern "C" int UPDTBackupImagesForMigration(void) {
    int result = Backup();
    UPDTUmount(UPDT_PATH_TMPROOT);
    return result;
}
