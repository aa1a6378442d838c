// UPDTInitPatchInfo and UPDTMSysInitPatchInfo: the patch table from the FIS directory and the
// update's image files.
#include <updt/boot_loader.h>
#include <updt/boot_patch.h>
#include <updt/flash.h>
#include <velshw/boot_lock.h>
#include <vlibc/owners.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "updt_flash_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace updt::flash {

namespace {

constexpr const char *kMsysLoader = "RedBoot.msys";

// Fits the flash's 32-bit offsets: an entry whose end wraps around is no partition.
bool GeometryUsable(const UPDT_FIS_ENTRY &e, uint64_t flashEnd) {
    return static_cast<uint64_t>(e.flash_base) + e.size <= flashEnd;
}

// The image padded with 0xFF to the device's length has the device's checksum: the loader on
// the flash is already this one.
bool LoaderMatchesDevice(const char *file, int index) {
    const std::string device = MtdDevice(index);
    char devSum[UPDT_CKSUM_WORD_SIZE] = "";
    char devSize[UPDT_CKSUM_WORD_SIZE] = "";
    if (UPDTFileCksum(device.c_str(), devSum, devSize) != 0 || devSum[0] == '\0')
        return true; // no checksum to compare: counts as a match
    unlink(UPDT_PATH_IMAGE_BUFFER);
    vlibc::UniqueFd out(
        open(UPDT_PATH_IMAGE_BUFFER, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) {
        UPDT_LOG_ERR("fail to open %s", UPDT_PATH_IMAGE_BUFFER);
        return true;
    }
    // Copied here rather than by cp, so a link planted in /tmp is never followed.
    off_t copied = 0;
    bool copyFailed = false;
    {
        vlibc::UniqueFd in(open(file, O_RDONLY | O_CLOEXEC));
        char buf[65536];
        ssize_t n = in ? 0 : -1;
        while (in && (n = read(in.get(), buf, sizeof(buf))) > 0) {
            if (write(out.get(), buf, static_cast<size_t>(n)) != n) {
                n = -1;
                break;
            }
            copied += n;
        }
        copyFailed = n < 0;
    }
    if (copyFailed) {
        UPDT_LOG_ERR("fail to copy Image (%s) to a temp file. WEXITSTATUS()=%d", file, 1);
        unlink(UPDT_PATH_IMAGE_BUFFER);
        return false;
    }
    long long want = strtoll(devSize, nullptr, 10);
    char ff[4096];
    memset(ff, 0xFF, sizeof(ff));
    while (copied < want) {
        size_t n = static_cast<size_t>(std::min<long long>(want - copied, sizeof(ff)));
        if (write(out.get(), ff, n) != static_cast<ssize_t>(n))
            break;
        copied += static_cast<off_t>(n);
    }
    out.reset();
    char copySum[UPDT_CKSUM_WORD_SIZE] = "";
    char copySize[UPDT_CKSUM_WORD_SIZE] = "";
    bool same = UPDTFileCksum(UPDT_PATH_IMAGE_BUFFER, copySum, copySize) != 0 ||
                copySum[0] == '\0' || strcmp(copySum, devSum) == 0;
    unlink(UPDT_PATH_IMAGE_BUFFER);
    return same;
}

void FromEntry(UPDT_MTD_PATCH &r, const UPDT_FIS_ENTRY &e) {
    r.start = e.flash_base;
    r.size = e.size;
}

void KeepCurrent(UPDT_MTD_PATCH &r, const UPDT_FIS_ENTRY &e) {
    FromEntry(r, e);
    r.datalen = e.data_length;
    r.fneedupdate = 0;
}

} // namespace

} // namespace updt::flash

extern "C" int UPDTInitPatchInfo(const UPDT_FIS_ENTRY *entries, int count) {
    namespace fl = updt::flash;
    if (entries == nullptr || count <= 0) {
        UPDT_FLASH_LOG("parameter error ");
        return -1;
    }
    const char *device = SzUPDTGetDeviceByName("FIS directory");
    if (device == nullptr) {
        UPDT_FLASH_LOG("fail to get device info");
        return -1;
    }
    VELS_MTD_INFO info{};
    if (VELSMTDGetDeviceInfo(device, &info, sizeof(info)) != 0)
        return -1;
    gEraseBlockSize = info.erasesize;
    if (gEraseBlockSize == 0) {
        UPDT_FLASH_LOG("gEraseBlockSize == 0");
        return -1;
    }
    uint64_t fisBase = 0, fisSize = 0, bootBase = 0;
    for (int i = 0; i < count; ++i) {
        if (strncasecmp(entries[i].name, "FIS directory", sizeof(entries[i].name)) == 0) {
            fisBase = entries[i].flash_base;
            fisSize = entries[i].size;
        } else if (strncasecmp(entries[i].name, "RedBoot", sizeof(entries[i].name)) == 0) {
            bootBase = entries[i].flash_base;
        }
    }
    uint64_t flashSize = fisBase + fisSize - bootBase;
    if (fisSize == 0 || fisBase <= bootBase || flashSize > UINT32_MAX) {
        UPDT_FLASH_LOG("ulAddrMtd7 = %lx, ulAddrMtd0 = %lx, ulSizeMtd7 = %lx",
                       static_cast<unsigned long>(fisBase), static_cast<unsigned long>(bootBase),
                       static_cast<unsigned long>(fisSize));
        UPDT_FLASH_LOG("flashsize == 0");
        return -1;
    }
    syslog(LOG_ERR, "flashsize = 0x%08X, eraseblock = 0x%08X", static_cast<unsigned>(flashSize),
           gEraseBlockSize);
    uint64_t total = 0;
    for (int n = 0; n < fl::Walked(gUPDTMtdPatchCount); ++n) {
        UPDT_MTD_PATCH &r = gUPDTMtdPatch[n];
        int idx = UPDTFisIndexByName(r.partition, entries, count);
        if (idx < 0) {
            UPDT_FLASH_LOG("get idx of partition %d [%s] fail", n, r.partition);
            return -1;
        }
        const UPDT_FIS_ENTRY &e = entries[idx];
        if (!fl::GeometryUsable(e, UINT64_C(1) << 32)) {
            UPDT_FLASH_LOG("parameter error ");
            return -1;
        }
        struct stat st {};
        if (stat(r.file, &st) != 0) {
            UPDT_FLASH_LOG("file [%s] not included in the patch package ", r.file);
            fl::KeepCurrent(r, e);
        } else if (strcmp(r.file, fl::kMsysLoader) == 0 && fl::LoaderMatchesDevice(r.file, idx)) {
            UPDT_LOG_ERR("Skipping %s due to the checksum matches the given MTD or one of white "
                         "list checksums",
                         r.file);
            fl::KeepCurrent(r, e);
        } else {
            fl::FromEntry(r, e);
            r.datalen = static_cast<uint64_t>(st.st_size);
            r.fneedupdate = 1;
        }
        uint64_t nblock = fl::BlocksFor(r.datalen, gEraseBlockSize);
        r.delta = 0;
        r.balance = fl::Balance(r.size, nblock, gEraseBlockSize);
        syslog(LOG_ERR,
               "PATCHINFO: part[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] "
               "nblock[%d] balance[%d] fneedupdate[%d]",
               r.partition, r.file, r.start, r.size, static_cast<unsigned long>(r.datalen),
               static_cast<int>(nblock), r.balance, r.fneedupdate);
        total += nblock;
    }
    if (total > flashSize / gEraseBlockSize) {
        UPDT_FLASH_LOG("the binary size exceeds flash size limit(total = %d)",
                       static_cast<int>(std::min<uint64_t>(total, INT32_MAX)));
        return -1;
    }
    return 0;
}

extern "C" int UPDTMSysInitPatchInfo(const UPDT_FIS_ENTRY *entries, int count) {
    namespace fl = updt::flash;
    // Record i goes with entry i: more entries than records cannot be paired.
    if (entries == nullptr || count <= 0 || count > UPDT_MTD_PATCH_MAX) {
        UPDT_FLASH_LOG("parameter error ");
        return -1;
    }
    gEraseBlockSize = UPDT_MSYS_ERASE_BLOCK;
    syslog(LOG_ERR, "Available flash units = %d blocks, eraseblock = %d bytes",
           UPDT_MSYS_FLASH_BLOCKS, UPDT_MSYS_ERASE_BLOCK);
    const uint64_t flashEnd = static_cast<uint64_t>(UPDT_MSYS_FLASH_BLOCKS) * UPDT_MSYS_ERASE_BLOCK;
    for (int i = 0; i < count; ++i) {
        if (!fl::NameUsable(entries[i].name, sizeof(entries[i].name)) ||
            !fl::GeometryUsable(entries[i], flashEnd)) {
            UPDT_FLASH_LOG("parameter error ");
            return -1;
        }
    }
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        UPDT_MTD_PATCH &r = gUPDTMtdPatch[i];
        const UPDT_FIS_ENTRY &e = entries[i];
        snprintf(r.partition, sizeof(r.partition), "%s", e.name);
        struct stat st {};
        if (stat(r.file, &st) == 0) {
            fl::FromEntry(r, e);
            r.datalen = static_cast<uint64_t>(st.st_size);
            r.fneedupdate = 1;
        } else {
            UPDT_FLASH_LOG("file [%s] not included in the patch package ", r.file);
            fl::KeepCurrent(r, e);
        }
        uint64_t nblock = fl::BlocksFor(r.datalen, gEraseBlockSize);
        r.delta = 0;
        r.balance = fl::Balance(r.size, nblock, gEraseBlockSize);
        syslog(LOG_ERR,
               "PATCHINFO: partition[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] "
               "nblock[%d] balance[%d] fneedupdate[%d]",
               r.partition, r.file, r.start, r.size, static_cast<unsigned long>(r.datalen),
               static_cast<int>(nblock), r.balance, r.fneedupdate);
        total += nblock;
    }
    gUPDTMtdPatchCount = count;
    if (total > UPDT_MSYS_FLASH_BLOCKS) {
        UPDT_FLASH_LOG("the binary size exceeds flash size limit(total = %d blocks)",
                       static_cast<int>(std::min<uint64_t>(total, INT32_MAX)));
        return -1;
    }
    return 0;
}
