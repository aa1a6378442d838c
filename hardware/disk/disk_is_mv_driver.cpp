// VELSDiskIsMv1475Driver and VELSDiskIsMvSocDriver: the driver of the disk's SCSI host.
#include <velshw/disk.h>
#include <vlibc/error.h>

#include <cstring>
#include <glob.h>

#include "velshw_disk_internal.h"
#include "velshw_disk_sysfs_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

int DriverIs(const char *szDevPath, const char *szDriver, const char *root) {
    if (szDevPath == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char rel[4096];
    snprintf(rel, sizeof(rel), VELSHW_FMT_SYS_PROC_NAME, velshw::LastComponent(szDevPath));
    const std::string pattern = velshw::UnderRoot(root, rel);
    glob_t g{};
    if (glob(pattern.c_str(), 0, nullptr, &g) != 0) {
        globfree(&g);
        VELSHW_LOG_ERR("Can't get sata chip name from pattern %s", pattern.c_str());
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    int answer = 0;
    for (size_t i = 0; i < g.gl_pathc && answer == 0; i++) {
        FILE *stream = fopen(g.gl_pathv[i], "re");
        if (stream == nullptr) {
            VELSHW_LOG_ERR("can't open %s", g.gl_pathv[i]);
            continue;
        }
        char line[16] = {};
        char *got = fgets(line, sizeof(line), stream);
        fclose(stream);
        // The whole line must be the driver's name: "mv14xx_extra" is another driver.
        if (got != nullptr) {
            line[strcspn(line, "\n")] = '\0';
            answer = strcmp(line, szDriver) == 0 ? 1 : 0;
        }
    }
    globfree(&g);
    return answer;
}

} // namespace

namespace velshw {

int DiskIsMv1475Driver(const char *szDevPath, const char *root) {
    return DriverIs(szDevPath, "mv14xx", root);
}

int DiskIsMvSocDriver(const char *szDevPath, const char *root) {
    return DriverIs(szDevPath, "mvSata", root);
}

} // namespace velshw

extern "C" int VELSDiskIsMv1475Driver(const char *szDevPath) {
    return velshw::DiskIsMv1475Driver(szDevPath, "/");
}

extern "C" int VELSDiskIsMvSocDriver(const char *szDevPath) {
    return velshw::DiskIsMvSocDriver(szDevPath, "/");
}
