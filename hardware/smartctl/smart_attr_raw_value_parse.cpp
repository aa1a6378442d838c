// Raw values of SMART attributes, and the two temperature attributes.
#include <velshw/smart.h>

#include <cstdio>
#include <cstdlib>

#include "velshw_smart_internal.h"

namespace vs = velshw::smart;

namespace {

constexpr uint8_t kAttrTemperature = 0xC2;
constexpr uint8_t kAttrAirflowTemperature = 0xBE;

int TemperatureGet(const ATA_SMART_VALUES *pValues, uint8_t id) {
    const ATA_SMART_ATTRIBUTE *a = vs::SmartAttrFind(pValues, id);
    if (a == nullptr)
        return -1;
    char text[32];
    smartctl_attrib_raw_value_parse(text, a);
    return static_cast<int>(strtol(text, nullptr, 10));
}

} // namespace

extern "C" long long smartctl_attrib_raw_value_parse(char *szText,
                                                     const ATA_SMART_ATTRIBUTE *pAttr) {
    if (szText == nullptr || pAttr == nullptr)
        return -1;
    if (pAttr->id == kAttrAirflowTemperature || pAttr->id == kAttrTemperature) {
        snprintf(szText, 32, "%d", pAttr->raw[0]);
        return pAttr->raw[0];
    }
    long long value = 0;
    for (int i = 5; i >= 0; i--)
        value = (value << 8) | pAttr->raw[i];
    snprintf(szText, 32, "%lld", value);
    return value;
}

extern "C" int SmartTemperatureAttr194Get(const ATA_SMART_VALUES *pValues) {
    return TemperatureGet(pValues, kAttrTemperature);
}

extern "C" int SmartTemperatureAttr190Get(const ATA_SMART_VALUES *pValues) {
    return TemperatureGet(pValues, kAttrAirflowTemperature);
}

extern "C" int VELSHostIsBigEndian(void) {
    return 0;
}
