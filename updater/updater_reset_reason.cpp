// On a failed update from build 7135: take "vxo-upgrade" out of every package service's reason
// list, so that the services do not stay held for an update that will not come.
#include <vlibc/error.h>
#include <vlibc/list.h>
#include <vlibc/service.h>

#include "road.h"
#include "updt_log.h"

namespace updt {

namespace {

constexpr int kListSize = 1024;
constexpr const char *kUpgradeReason = "vxo-upgrade";

struct ListOwner {
    VLIBSZLIST *list;
    ListOwner() : list(VLIBCSzListAlloc(kListSize)) {}
    ListOwner(const ListOwner &) = delete;
    ListOwner &operator=(const ListOwner &) = delete;
    ~ListOwner() { VLIBCSzListFree(list); }
};

} // namespace

void ResetUpgradeReasons() {
    ListOwner services;
    ListOwner reasons;
    if (services.list == nullptr || reasons.list == nullptr) {
        UPDT_LOG_ERR("Failed to alloc list " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return;
    }
    if (VLIBServiceEnum(&services.list) != 0) {
        UPDT_LOG_ERR("Failed to enum service " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return;
    }
    for (int i = 0; i < services.list->count; ++i) {
        const char *service = VLIBCSzListGet(services.list, i);
        if (service == nullptr || !VLIBServiceIsPackage(service))
            continue;
        VLIBCSzListRemoveAll(reasons.list);
        if (VLIBServiceCfgConfigInfoGet(service, SERVICECFG_INFO_CUSTOM, &reasons.list) != 0) {
            UPDT_LOG_ERR("Failed to get info of %s " VLIBC_ERR_FMT, service, VLIBC_ERR_ARGS);
            continue;
        }
        int index = VLIBCSzListFind(reasons.list, kUpgradeReason);
        if (index < 0)
            continue;
        VLIBCSzListRemove(reasons.list, index);
        if (VLIBServiceCfgConfigInfoSet(service, SERVICECFG_INFO_CUSTOM, reasons.list) != 0)
            UPDT_LOG_ERR("Failed to reset %s " VLIBC_ERR_FMT, service, VLIBC_ERR_ARGS);
    }
}

} // namespace updt
