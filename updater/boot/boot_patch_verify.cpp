// VELSBootVerifyPatch, UPDTBootFileRemove, UPDTFileCksum.
#include <updt/boot_patch.h>
#include <velshw/boot_lock.h>
#include <vlibc/cksum.h>
#include <vlibc/proc.h>

#include <cstdio>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "boot_file_replace.h"
#include "boot_patch_internal.h"
#include "updt_boot_files.h"
#include "updt_log.h"
#include "updt_paths.h"

// Checks a directory against its checksum list, deletes a file from the boot partition, and gets a
// file's checksum and size from an external tool. The three entry points don't call each other;
// UPDTFileCksum passes the tool's output stream to CksumWordsRead, which picks out the first two
// words.
extern "C" int VELSBootVerifyPatch(const char *directory) {
    if (VLIBCCksumCheckDir(directory) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to copy checksum file.", "VELSBootVerifyPatch", __LINE__);
        return -1;
    }
    return 0;
}

// The partition is mounted for this call, so every path after the mount has to reach the unmount
// at the end. A file that is already absent counts as removed. A failed rm is returned in
// wait-status form: exit status 1 becomes 256.
extern "C" int UPDTBootFileRemove(const char *name) {
    if (name == nullptr)
        return -1;
    if (VELSBootPartition2Mount() != 0) {
        UPDT_LOG_ERR("Failed to mount boot partition");
        return -1;
    }
    int result = 0;
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", VLIBC_PATH_BOOT_MOUNT, name);
    if (access(path, F_OK) == 0) {
        int rc =
            VLIBCExecl(UPDT_TOOL_RM, PROC_FORK_STD, "-f", path, static_cast<const char *>(nullptr));
        if (rc != 0) {
            result = updt::boot::RawStatus(rc);
            UPDT_LOG_ERR("Failed to remove file:%s, Err[%d]", path, result);
        } else if (!updt::FlushDir(VLIBC_PATH_BOOT_MOUNT)) {
            result = -1; // only fsync makes a vfat disk write its cache
        }
    }
    VELSBootPartition2Umount();
    return result;
}

extern "C" int UPDTFileCksum(const char *path, char *checksum, char *size) {
    if (path == nullptr || checksum == nullptr || size == nullptr)
        return -1;
    // Emptied before anything can fail, so a caller that gets -1 from the steps below finds empty
    // strings, not old contents.
    checksum[0] = '\0';
    size[0] = '\0';
    // The command line the tool is known by is limited to 256 bytes; a longer path is refused
    // rather than cut into another file's name.
    char command[256];
    // snprintf returns the length the whole text needs, without its terminator: 255 still fits,
    // 256 is refused. The buffer only serves this measurement; the tool gets path as an argument
    // of its own.
    if (snprintf(command, sizeof(command), "%s %s", UPDT_TOOL_CKSUM, path) >=
        static_cast<int>(sizeof(command))) {
        syslog(LOG_ERR, "Fail to get checksum of %s\n", path);
        return -1;
    }
    FILE *out = VLIBCProcPopenl(UPDT_TOOL_CKSUM, "r", path, static_cast<const char *>(nullptr));
    if (out == nullptr) {
        syslog(LOG_ERR, "Fail to get checksum of %s\n", path);
        return -1;
    }
    updt::CksumWordsRead(out, checksum, size);
    // The rest of the output is read before closing, so that the tool can finish writing instead
    // of meeting a closed pipe.
    char drain[256];
    while (fread(drain, 1, sizeof(drain), out) > 0) {
    }
    VLIBCProcPclose(out);
    return 0;
}

// Both buffers must hold 32 bytes, as %31s stores up to 31 characters and a terminator. A word
// that can't be read is left as an empty string and logged.
void updt::CksumWordsRead(FILE *out, char *checksum, char *size) {
    if (fscanf(out, "%31s", checksum) != 1) {
        checksum[0] = '\0';
        UPDT_LOG_ERR("Fail to get checksum, err=%m");
    }
    if (fscanf(out, "%31s", size) != 1) {
        size[0] = '\0';
        UPDT_LOG_ERR("Fail to get file size, err=%m");
    }
    static_assert(UPDT_CKSUM_WORD_SIZE == 32, "the scan widths above hold one byte less");
}
