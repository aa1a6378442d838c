// UPDTMSysDoPatch and UPDTMSysRollBack: the images written to the msys flash partitions, and the
// backups written back.
#include <updt/flash.h>
#include <updt/progress.h>

#include <string>
#include <sys/stat.h>

#include "updt_flash_internal.h"
#include "updt_paths.h"

namespace {

std::string ShownDd(const std::string &in, int n) {
    return "/bin/dd if=\"" + in + "\" of=\"" + updt::flash::MtdDevice(n) + "\" bs=16384";
}

} // namespace

extern "C" int UPDTMSysDoPatch(const char *directory, UPDT_MTD_PATCH *table, int count) {
    namespace fl = updt::flash;
    if (directory == nullptr || table == nullptr || count <= 0 || count > UPDT_MTD_PATCH_MAX) {
        UPDT_FLASH_LOG("parameter error ");
        return -1;
    }
    bool repartition = false;
    for (int n = 0; n < count; ++n)
        repartition = repartition || table[n].balance < 0;
    if (repartition) {
        UPDT_FLASH_LOG("NEED RE-PARTITION!!");
        if (ErrUPDTAdjustPartitionSize(table, count) != 0)
            return -1;
    }
    // Every image that must be written is there and fits its partition before the flash is
    // touched, so a missing or oversized image leaves the flash as it was.
    std::string paths[UPDT_MTD_PATCH_MAX];
    for (int n = 0; n < count; ++n) {
        char path[256];
        if (snprintf(path, sizeof(path), "%s/%s", directory, table[n].file) >=
            static_cast<int>(sizeof(path))) {
            UPDT_FLASH_LOG("parameter error ");
            return -1;
        }
        paths[n] = path;
        if (table[n].fneedupdate != 1)
            continue;
        struct stat st {};
        if (stat(path, &st) != 0) {
            UPDT_FLASH_LOG("failed to update. [%s] does not exist", path);
            return -1;
        }
        if (static_cast<uint64_t>(st.st_size) > table[n].size) {
            UPDT_FLASH_LOG("the binary size exceeds flash size limit(total = %d blocks)",
                           static_cast<int>(
                               fl::BlocksFor(static_cast<uint64_t>(st.st_size), gEraseBlockSize)));
            return -1;
        }
    }
    if (repartition) {
        UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX];
        fl::BuildPartitions(table, count, false, parts);
        if (UPDTMSysFormat(parts, UPDT_MTD_PATCH_MAX) != 0)
            return -1;
    }
    for (int n = 0; n < count; ++n) {
        if (table[n].fneedupdate != 1) {
            syslog(LOG_ERR, "%s: skip updating [%s]", __func__, table[n].partition);
            continue;
        }
        const std::string shown = ShownDd(paths[n], n);
        syslog(LOG_ERR, "szCmd=[%s]", shown.c_str());
        if (fl::Dd(paths[n], fl::MtdDevice(n), shown) != 0)
            return -1;
        UPDTSetProgress('P', 65 + 5 * n);
        syslog(LOG_ERR, "%s: Finish updating [%s]", __func__, table[n].partition);
    }
    return 0;
}

extern "C" int UPDTMSysRollBack(UPDT_MTD_PATCH *table, int count) {
    namespace fl = updt::flash;
    if (table == nullptr || count <= 0 || count > UPDT_MTD_PATCH_MAX) {
        UPDT_FLASH_LOG("parameter error ");
        return -1;
    }
    for (int n = 0; n < count; ++n) {
        if (table[n].fneedupdate == 1 &&
            !fl::NameUsable(table[n].partition, sizeof(table[n].partition))) {
            UPDT_FLASH_LOG("parameter error ");
            return -1;
        }
    }
    // The old layout first: each backup then goes back into the partition it was taken from.
    UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX];
    fl::BuildPartitions(table, count, true, parts);
    if (UPDTMSysFormat(parts, UPDT_MTD_PATCH_MAX) != 0) {
        UPDT_FLASH_LOG("fail to resize");
        return -1;
    }
    for (int n = 0; n < count; ++n) {
        if (table[n].fneedupdate != 1)
            continue;
        const std::string backup = fl::BackupFile(table[n].partition);
        const std::string shown = ShownDd(backup, n);
        UPDT_FLASH_LOG("command=[%s]", shown.c_str());
        if (fl::Dd(backup, fl::MtdDevice(n), shown) != 0)
            return -1;
        UPDTSetProgress('P', 65 + 5 * n);
        syslog(LOG_ERR, "%s: Finish updating [%s]", __func__, table[n].partition);
    }
    return 0;
}
