// VELSEunitDiskListGet: the disks that the expansion units list, from the SCSI hosts'
// "vels_pm_info" files.
#include <velshw/disk_port.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <vector>

#include "disk/velshw_disk_sysfs_internal.h"
#include "velshw_disk_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

constexpr int kErrListTooLong = 0xBE00;

std::vector<std::string> ScsiHosts(const char *root) {
    std::vector<std::string> hosts;
    vlibc::DirEntries entries;
    entries.count = scandir(velshw::UnderRoot(root, VELSHW_DIR_SYS_SCSI_HOST).c_str(),
                            &entries.names, nullptr, alphasort);
    for (int i = 0; i < entries.count; i++)
        if (fnmatch("host*", entries.names[i]->d_name, 0) == 0)
            hosts.emplace_back(entries.names[i]->d_name);
    return hosts;
}

} // namespace

namespace velshw {

std::vector<std::string> EunitDeviceListParse(const char *list) {
    std::vector<std::string> names;
    const char *p = list;
    while (strncmp(p, "/dev/", 5) == 0) {
        const char *letters = p + 5;
        size_t n = 0;
        while (((letters[n] | 0x20) >= 'a' && (letters[n] | 0x20) <= 'z') && n < 16)
            n++;
        if (n == 0 || n > 15 || (letters[n] != ',' && letters[n] != '\0'))
            break;
        names.emplace_back(letters, n);
        if (letters[n] == '\0')
            break;
        p = letters + n + 1;
    }
    return names;
}

int EunitDiskListGet(int blOpenTest, char *szBuf, int cbBuf, const char *root) {
    if (szBuf == nullptr || cbBuf <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    memset(szBuf, 0, static_cast<size_t>(cbBuf));
    size_t used = 0;
    bool any = false;
    for (const std::string &host : ScsiHosts(root)) {
        char info[4096];
        snprintf(info, sizeof(info), VELSHW_FMT_SCSI_HOST_PM_INFO, host.c_str());
        char value[256];
        if (VLIBCFileGetKeyValue(UnderRoot(root, info).c_str(), "vels_device_list", value,
                                 sizeof(value), 0) <= 0)
            continue;
        for (const std::string &name : EunitDeviceListParse(value)) {
            if (blOpenTest) {
                std::string dev = "/dev/" + name;
                vlibc::UniqueFd fd(open(dev.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
                if (!fd)
                    continue;
            }
            // The name, its blank and the terminator must all fit.
            if (used + name.size() + 2 > static_cast<size_t>(cbBuf)) {
                szBuf[used] = '\0';
                return VLIBC_ERR_FAIL(kErrListTooLong);
            }
            memcpy(szBuf + used, name.c_str(), name.size());
            used += name.size();
            szBuf[used++] = ' ';
            szBuf[used] = '\0';
            any = true;
        }
    }
    return any ? 0 : -1;
}

} // namespace velshw

extern "C" int VELSEunitDiskListGet(int blOpenTest, char *szBuf, int cbBuf) {
    return velshw::EunitDiskListGet(blOpenTest, szBuf, cbBuf, "/");
}
