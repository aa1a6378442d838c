// VELSDiskVendorRead and VELSDiskVendorGet: the vendor of a disk; disks behind SATA report
// "ATA", so their vendor is guessed from the model.
#include <velshw/disk.h>
#include <velshw/disk_cache.h>
#include <vlibc/error.h>

#include <cstring>
#include <regex.h>

#include "velshw_disk_internal.h"
#include "velshw_disk_sysfs_internal.h"
#include "velshw_errors.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

struct VendorGuess {
    const char *pattern;
    const char *vendor;
};

constexpr VendorGuess kGuesses[] = {
    {"^ST.+", "Seagate"},          {"^D...-.+", "IBM"},         {"^IBM.+", "IBM"},
    {"^HITACHI.+", "Hitachi"},     {"^IC.+", "Hitachi"},        {"^HTS.+", "Hitachi"},
    {"^FUJITSU.+", "Fujitsu"},     {"^MP.+", "Fujitsu"},        {"^TOSHIBA.+", "Toshiba"},
    {"^MK.+", "Toshiba"},          {"^MAXTOR.+", "Maxtor"},     {"^Pioneer.+", "Pioneer"},
    {"^PHILIPS.+", "Philips"},     {"^QUANTUM.+", "Quantum"},   {"FIREBALL.+", "Quantum"},
    {"^WDC.+", "Western Digital"}, {"WD.+", "Western Digital"},
};

// The first guess whose pattern matches the model, or null.
const char *VendorGuessGet(const char *szModel) {
    for (const VendorGuess &g : kGuesses) {
        regex_t re;
        if (regcomp(&re, g.pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
            VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
            continue;
        }
        bool match = regexec(&re, szModel, 0, nullptr, 0) == 0;
        regfree(&re);
        if (match)
            return g.vendor;
    }
    return nullptr;
}

} // namespace

namespace velshw {

int DiskVendorRead(const char *szDisk, char *szVendor, int cbVendor, const char *root) {
    if (szDisk == nullptr || szVendor == nullptr || cbVendor <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char rel[4096];
    snprintf(rel, sizeof(rel), VELSHW_FMT_SYS_BLOCK_VENDOR, LastComponent(szDisk));
    FILE *stream = fopen(UnderRoot(root, rel).c_str(), "re");
    if (stream == nullptr)
        return VLIBC_ERR_FAIL(ERR_VELSHW_NOT_EXIST);
    char *got = fgets(szVendor, cbVendor, stream);
    fclose(stream);
    if (got == nullptr) {
        szVendor[0] = '\0';
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    }
    szVendor[strcspn(szVendor, "\n")] = '\0';
    if (strncmp(szVendor, "ATA", 3) != 0)
        return 0;
    char model[128];
    if (DiskModelGet(szDisk, model, sizeof(model), root) != 0)
        return 0;
    const char *guess = VendorGuessGet(model);
    if (guess != nullptr)
        snprintf(szVendor, static_cast<size_t>(cbVendor), "%s", guess);
    return 0;
}

} // namespace velshw

extern "C" int VELSDiskVendorRead(const char *szDisk, char *szVendor, int cbVendor) {
    return velshw::DiskVendorRead(szDisk, szVendor, cbVendor, "/");
}

extern "C" int VELSDiskVendorGet(const char *szDevPath, char *szVendor, int cbVendor) {
    if (szDevPath == nullptr || szVendor == nullptr || cbVendor <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (VELSDiskCacheStrGet(szDevPath, "vendor", szVendor, cbVendor) == 0)
        return 0;
    if (VELSDiskVendorRead(szDevPath, szVendor, cbVendor) == 0)
        return 0;
    VELSHW_LOG(LOG_DEBUG, "Fail to get disk vendor, err=[0x%d]", VLIBCErrGet());
    return -1;
}
