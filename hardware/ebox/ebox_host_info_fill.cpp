// ebox_host_info_fill: copies the ids, the disk list and the deep-sleep flag of an enumerated
// host into its record, through the chip handle that ebox_handle_get filled.
#include <velshw/ebox.h>
#include <vlibc/str.h>

#include <cstdio>
#include <cstring>

#include "ebox/velshw_ebox_internal.h"

extern "C" int ebox_host_info_fill(EBOX_HOST_INFO *rec) {
    if (rec == nullptr)
        return 0;
    EBOX_HANDLE *h = &rec->handle;
    // A chained unit of a model without operations has none of these and is left out.
    if (h->VendorIdGet == nullptr || h->DeviceIdGet == nullptr || h->DevicePathGet == nullptr)
        return 0;
    char buf[512] = {};
    if (!h->VendorIdGet(h, buf, sizeof(buf)))
        return 0;
    velshw::ebox::CopyText(rec->szVendorId, sizeof(rec->szVendorId), buf);
    memset(buf, 0, sizeof(buf));
    if (!h->DeviceIdGet(h, buf, sizeof(buf)))
        return 0;
    velshw::ebox::CopyText(rec->szDeviceId, sizeof(rec->szDeviceId), buf);
    VLIBCSzListFree(rec->pslDevices);
    rec->pslDevices = VLIBCSzListAlloc(512);
    if (rec->pslDevices == nullptr)
        return 0;
    memset(buf, 0, sizeof(buf));
    if (!h->DevicePathGet(h, buf, sizeof(buf)) || VLIBCStrSep(buf, ",", &rec->pslDevices) < 0)
        return 0;
    char deepSleep[512] = {};
    if (!ebox_host_info_deep_sleep_get(h, deepSleep, sizeof(deepSleep)))
        velshw::ebox::CopyText(deepSleep, sizeof(deepSleep), "no");
    rec->blDeepSleep = strcmp(deepSleep, "yes") == 0 ? 1 : 0;
    return 1;
}
