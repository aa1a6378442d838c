// ebox_handle_get: a chip handle for the port-multiplier chip of a SCSI host, its operation
// table chosen by the chip family ("deviceid") and filled by the unit's place in its chain
// ("EMID") and its model ("Unique").
#include <velshw/ebox.h>

#include <cstring>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace velshw::ebox {

namespace {

// Tried in this order: an id naming both families is a 3xxx.
const Family *const kFamilies[] = {&kFamily3xxx, &kFamily9705};

} // namespace

const Family *FamilyChoose(const char *deviceId) {
    if (deviceId == nullptr)
        return nullptr;
    for (const Family *family : kFamilies)
        for (const char *const *id = family->deviceIds; *id != nullptr; ++id)
            if (strstr(deviceId, *id) != nullptr)
                return family;
    return nullptr;
}

void FillCommonOps(EBOX_HANDLE *h) {
    h->VendorIdGet = ebox_vendorid_get;
    h->DeviceIdGet = ebox_deviceid_get;
    h->DevicePathGet = ebox_device_path_get;
    h->ErrorProcessGet = ebox_host_info_error_process_get;
    h->HasDeviceList = ebox_has_device_list;
}

} // namespace velshw::ebox

using namespace velshw::ebox;

namespace velshw::ebox {

int HandleFill(const char *dir, EBOX_HANDLE *out, unsigned hostNo) {
    memset(out, 0, sizeof(*out));
    out->Semid = -1;
    char info[sizeof(out->szInfoPath)];
    char gpio[sizeof(out->szGpioPath)];
    if (!JoinPath(info, sizeof(info), dir, VELSHW_EBOX_INFO_FILE) ||
        !JoinPath(gpio, sizeof(gpio), dir, VELSHW_EBOX_GPIO_FILE))
        return 0;
    char deviceId[32] = {}, emid[32] = {}, unique[32] = {};
    if (!ebox_info_key_get("deviceid", info, deviceId, sizeof(deviceId)) ||
        !ebox_info_key_get("EMID", info, emid, sizeof(emid)) ||
        !ebox_info_key_get("Unique", info, unique, sizeof(unique)))
        return 0;
    const Family *family = FamilyChoose(deviceId);
    if (family == nullptr)
        return 0;
    family->fill(out, Same(emid, "0"), unique);
    memcpy(out->szGpioPath, gpio, sizeof(gpio));
    memcpy(out->szInfoPath, info, sizeof(info));
    out->uHostNo = hostNo;
    return 1;
}

} // namespace velshw::ebox

extern "C" int ebox_handle_get(const char *dir, EBOX_HANDLE *out, unsigned hostNo) {
    if (out == nullptr || dir == nullptr || !ebox_is_present(dir))
        return 0;
    if (!HandleFill(dir, out, hostNo))
        return 0;
    if (!VELSEBox3xxxSemGet(out, &out->Semid))
        VELSHW_LOG_ERR("init public member Semid fail\n");
    return 1;
}
