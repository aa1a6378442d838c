// The service configuration reader on outside JSON: parsing, the default file's checks, the
// overlay of one file over another, the run key and the lists of names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <syslog.h>

#include <vlibc/list.h>
#include <vlibc/service.h>

#include "service_cfg.h"

using vlibc::servicecfg::JsonPtr;

namespace {

constexpr const char *kBase =
    R"({"auto_start":"yes","init_job_map":{"upstart":["job"],"sysv":["s"]},)"
    R"("required_resource":{"volume":["v"]},"custom":["c"]})";

constexpr int kKinds[] = {
    SERVICECFG_INFO_VOLUME,           SERVICECFG_INFO_SHARE,
    SERVICECFG_INFO_UPSTART,          SERVICECFG_INFO_SYSV,
    SERVICECFG_INFO_REQUIRED_SERVICE, SERVICECFG_INFO_CONFLICT_SERVICE,
    SERVICECFG_INFO_FIREWALL_SECTION, SERVICECFG_INFO_CUSTOM,
    SERVICECFG_INFO_REQUEST_SERVICE,
};

void ReadLikeTheLibrary(json_object *root) {
    std::string autoStart, pause;
    if (vlibc::servicecfg::StringValueFetch(root, "auto_start", autoStart) == 1 &&
        vlibc::servicecfg::StringValueFetch(root, "pause", pause) >= 0) {
        SERVICE_RUNKEY key;
        vlibc::servicecfg::RunkeyParse(autoStart, pause, &key);
    }
    VLIBSZLIST *list = VLIBCSzListAlloc(0);
    if (list == nullptr)
        return;
    for (int kind : kKinds) {
        const vlibc::servicecfg::InfoKind *row = vlibc::servicecfg::InfoKindFind(kind);
        json_object *parent = root;
        if (row->parent != nullptr && (!json_object_object_get_ex(root, row->parent, &parent) ||
                                       !json_object_is_type(parent, json_type_object)))
            continue;
        VLIBServiceCfgListGetFromArray(parent, row->key, &list);
    }
    VLIBCSzListFree(list);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The checks log every refusal; keep them off the machine's system log.
    setlogmask(LOG_MASK(LOG_EMERG));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    JsonPtr obj = vlibc::servicecfg::ParseJson(text);
    if (!obj)
        return 0;
    vlibc::servicecfg::CheckObject(obj.get(), "fuzz");
    if (!json_object_is_type(obj.get(), json_type_object))
        return 0;
    ReadLikeTheLibrary(obj.get());
    // The same text as an override laid over a valid default file.
    JsonPtr base = vlibc::servicecfg::ParseJson(kBase);
    vlibc::servicecfg::Overlay(base.get(), obj.get());
    obj.reset();
    vlibc::servicecfg::CheckObject(base.get(), "fuzz");
    ReadLikeTheLibrary(base.get());
    json_object_to_json_string_ext(base.get(), JSON_C_TO_STRING_PRETTY);
    return 0;
}
