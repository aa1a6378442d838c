// UPDTBootBackupImages: the old boot files, copied to "velsb@ckup" on the volume before the new
// ones are installed, each under its key name.
//
// The copy is read from the file's name on the boot partition (the vendor data is "vender"
// there), so that a rollback gets every file back. A required image that cannot be backed up
// fails the backup: installing without it would leave nothing to roll back to.
//
// The rollback copy must always be a set that verifies against its own list: a boot partition
// left half installed by an interrupted run is not backed up over a backup that verifies. And
// it is on the disk before the step answers, so before any old image is overwritten: a
// rollback must never restore from a copy that a power cut took away.
#include <updt/boot_patch.h>
#include <updt/updater.h>
#include <vlibc/cksum.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "boot_file_replace.h"
#include "boot_patch_internal.h"
#include "execute.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace {

// The name a boot file is kept under in the backup.
const char *KeyOf(const UPDT_BOOT_IMAGE *table, int count, const char *fileName) {
    for (int i = 0; i < count; ++i)
        if (strcmp(table[i].fileName, fileName) == 0)
            return table[i].keyName;
    return fileName;
}

// Every file that the backup's own "checksum.vels" lists is there, under its key name, with
// that size and CRC; an empty or unreadable list does not verify.
bool BackupVerifies(const UPDT_BOOT_IMAGE *table, int count, const std::string &dir) {
    const std::string list =
        updt::boot::Join(dir.c_str(), KeyOf(table, count, VLIBC_CKSUM_FILE_NAME));
    vlibc::UniqueFile f(fopen(list.c_str(), "re"));
    if (!f)
        return false;
    int listed = 0;
    char line[512];
    while (fgets(line, sizeof(line), f.get()) != nullptr) {
        VLIBC_CKSUM_ENTRY entry{};
        int r = VLIBCCksumParseLine(line, &entry);
        if (r < 0)
            return false;
        if (r == 0)
            continue;
        uint32_t crc = 0;
        long long size = 0;
        const std::string copy = updt::boot::Join(dir.c_str(), KeyOf(table, count, entry.name));
        if (VLIBCCksumFile(copy.c_str(), &crc, &size) != 0 || crc != entry.crc ||
            size != entry.size)
            return false;
        ++listed;
    }
    return listed > 0;
}

// Flushes the backup's copies, the directory and its entry on the volume.
bool FlushBackup(const UPDT_BOOT_IMAGE *table, int count, const std::string &dir) {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const std::string copy = updt::boot::Join(dir.c_str(), table[i].keyName);
        if (table[i].present == 1 && updt::EntryExists(copy))
            ok = updt::Flush(copy.c_str()) && ok;
    }
    return updt::Flush(dir.c_str()) && ok;
}

} // namespace

extern "C" int UPDTBootBackupImages(UPDT_BOOT_IMAGE *table, int count) {
    if (table == nullptr || count < 0)
        return -1;
    const std::string backupDir = updt::boot::Join(gUPDTVolumePath, UPDT_BOOT_BACKUP_DIR);
    if (updt::Command(UPDT_TOOL_MKDIR, {"-p", backupDir}).Run(PROC_FORK_STD) != 0) {
        UPDT_LOG_ERR("fail to create %s.", backupDir.c_str());
        return -1;
    }
    if (VLIBCCksumCheckDir(VLIBC_PATH_BOOT_MOUNT) != 0) {
        if (BackupVerifies(table, count, backupDir)) {
            UPDT_LOG_ERR("%s does not verify, the backup in %s does: keeping it",
                         VLIBC_PATH_BOOT_MOUNT, backupDir.c_str());
            return FlushBackup(table, count, backupDir) ? 0 : -1;
        }
        UPDT_LOG_ERR("neither %s nor the backup in %s verifies: backing up what is there",
                     VLIBC_PATH_BOOT_MOUNT, backupDir.c_str());
    }
    for (int i = 0; i < count; ++i) {
        const UPDT_BOOT_IMAGE &e = table[i];
        if (e.present != 1)
            continue;
        const std::string source = updt::boot::Join(VLIBC_PATH_BOOT_MOUNT, e.fileName);
        const std::string target = updt::boot::Join(backupDir.c_str(), e.keyName);
        if (updt::Command(UPDT_TOOL_CP, {"-f", source, target}).Run() != 0 && e.required) {
            // The message names the directory, as the appliance's tools look for it.
            UPDT_LOG_ERR("fail to backup images. cp -f %s/%s %s/%s", VLIBC_PATH_BOOT_MOUNT,
                         e.fileName, gUPDTVolumePath, UPDT_BOOT_BACKUP_DIR);
            return -1;
        }
    }
    return FlushBackup(table, count, backupDir) ? 0 : -1;
}
