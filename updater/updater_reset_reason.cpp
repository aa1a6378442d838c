// On a failed update from build 7135: take "vxo-upgrade" out of every package service's reason
// list, so that the services do not stay held for an update that will not come.
#include <vlibc/error.h>
#include <vlibc/list.h>
#include <vlibc/service.h>

#include "road.h"
#include "updt_list.h"
#include "updt_log.h"

namespace updt {

namespace {

constexpr int kListSize = 1024;
constexpr const char *kUpgradeReason = "vxo-upgrade";

} // namespace

void ResetUpgradeReasons() {
    vlibc::SzListPtr services(VLIBCSzListAlloc(kListSize));
    vlibc::SzListPtr reasons(VLIBCSzListAlloc(kListSize));
    if (!services || !reasons) {
        UPDT_LOG_ERR("Failed to alloc list " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return;
    }
    if (Filled(services, [](VLIBSZLIST **list) { return VLIBServiceEnum(list); }) != 0) {
        UPDT_LOG_ERR("Failed to enum service " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return;
    }
    for (int i = 0; i < services->count; ++i) {
        const char *service = VLIBCSzListGet(services.get(), i);
        if (service == nullptr || !VLIBServiceIsPackage(service))
            continue;
        VLIBCSzListRemoveAll(reasons.get());
        if (Filled(reasons, [service](VLIBSZLIST **list) {
                return VLIBServiceCfgConfigInfoGet(service, SERVICECFG_INFO_CUSTOM, list);
            }) != 0) {
            UPDT_LOG_ERR("Failed to get info of %s " VLIBC_ERR_FMT, service, VLIBC_ERR_ARGS);
            continue;
        }
        int index = VLIBCSzListFind(reasons.get(), kUpgradeReason);
        if (index < 0)
            continue;
        VLIBCSzListRemove(reasons.get(), index);
        if (VLIBServiceCfgConfigInfoSet(service, SERVICECFG_INFO_CUSTOM, reasons.get()) != 0)
            UPDT_LOG_ERR("Failed to reset %s " VLIBC_ERR_FMT, service, VLIBC_ERR_ARGS);
    }
}

} // namespace updt
