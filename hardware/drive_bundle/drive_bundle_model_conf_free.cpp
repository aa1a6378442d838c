// VELSDriveBundleModelConfFree.
#include <velshw/drive_bundle.h>

#include <cstdlib>

extern "C" void VELSDriveBundleModelConfFree(DRIVE_BUNDLE_MODEL_CONF **ppConf) {
    if (ppConf == nullptr || *ppConf == nullptr)
        return;
    DRIVE_BUNDLE_SMART_ATTR *attr = (*ppConf)->pAttrs;
    while (attr != nullptr) {
        DRIVE_BUNDLE_SMART_ATTR *next = attr->next;
        free(attr);
        attr = next;
    }
    free(*ppConf);
    *ppConf = nullptr;
}
