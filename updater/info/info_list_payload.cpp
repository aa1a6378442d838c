// The payload files of an update directory.
#include "updt_log.h"

#include <updt/info.h>
#include <vlibc/owners.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::array<std::string_view, 10> kNeverListed = {
    "hda1.tgz",        "indexdb.txz",  "velshdpack_img.txz",    "checksum.vels", "Velstrom.sig",
    "updater_manutil", "createvolume", "SkipCheckPackingMatch", "RedBoot.msys",  "configupdate",
};
constexpr std::string_view kListedDir = "sas_fw_upgrade_tool";

// The entry's type, looked up when the directory does not tell it.
unsigned char EntryType(DIR *dir, const struct dirent *e) {
    if (e->d_type != DT_UNKNOWN)
        return e->d_type;
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISREG(st.st_mode))
        return DT_REG;
    if (S_ISDIR(st.st_mode))
        return DT_DIR;
    return DT_UNKNOWN;
}

bool Listed(DIR *dir, const struct dirent *e) {
    std::string_view name(e->d_name);
    switch (EntryType(dir, e)) {
    case DT_REG:
        for (std::string_view never : kNeverListed)
            if (name == never)
                return false;
        return true;
    case DT_DIR:
        return name == kListedDir;
    default:
        return false;
    }
}

} // namespace

extern "C" int UPDTListPayload(const char *szDir, char (*rgszPathInfo)[UPDT_PAYLOAD_ROW],
                               size_t cbBuf, int *pCount) {
    if (szDir == nullptr || rgszPathInfo == nullptr || cbBuf == 0 || pCount == nullptr) {
        UPDT_LOG_ERR("parameter cannot be NULL");
        return -1;
    }
    vlibc::UniqueDir dir(opendir(szDir));
    if (!dir) {
        UPDT_LOG_ERR("failed to open %s directory", szDir);
        return -5;
    }
    // Only whole rows of the caller's buffer are ever written.
    const size_t rows = cbBuf / UPDT_PAYLOAD_ROW;
    size_t count = 0;
    *pCount = 0;
    while (const struct dirent *e = readdir(dir.get())) {
        if (!Listed(dir.get(), e))
            continue;
        if (count >= rows) {
            UPDT_LOG_ERR("not enough space for rgszPathInfo[][]");
            return -7;
        }
        snprintf(rgszPathInfo[count], UPDT_PAYLOAD_ROW, "%s", e->d_name);
        ++count;
        *pCount = static_cast<int>(count);
    }
    return 0;
}
