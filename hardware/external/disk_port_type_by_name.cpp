// VELSDiskPortTypeByName: the port type of an "sd" name from the appliance's port masks.
#include <velshw/disk.h>
#include <velshw/disk_port.h>
#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

struct PortMasks {
    bool kept = false;
    uint64_t usb = 0;
    uint64_t esata = 0;
    uint64_t internal = 0;
    uint64_t cache = 0;
};

PortMasks g_masks;

// The key as a hexadecimal mask: 1 read, 0 absent or empty, -1 failure.
int MaskRead(const char *key, uint64_t *mask) {
    char value[65];
    int n = VLIBCFileGetKeyValue(VLIBC_PATH_VELSINFO_CONF, key, value, sizeof(value), 0);
    if (n <= 0)
        return n < 0 ? -1 : 0;
    *mask = strtoull(value, nullptr, 16);
    return 1;
}

// The masks stay once "usbportcfg" was read as non-zero; until then they are read each time.
bool MasksLoad() {
    if (g_masks.kept)
        return true;
    if (MaskRead("usbportcfg", &g_masks.usb) <= 0) {
        VELSHW_LOG_ERR("Get %s key from %s Error", "usbportcfg", VLIBC_PATH_VELSINFO_CONF);
        return false;
    }
    MaskRead("esataportcfg", &g_masks.esata);
    MaskRead("internalportcfg", &g_masks.internal);
    MaskRead("cacheportcfg", &g_masks.cache);
    g_masks.kept = g_masks.usb != 0;
    return true;
}

// Bit index of the mask; indices beyond the mask's 64 bits are unset.
bool Bit(uint64_t mask, int index) {
    return index >= 0 && index < 64 && ((mask >> index) & 1) != 0;
}

// Whether name is one of the blank-separated names of the list (whole names only: "sdq" is not
// "sdqa").
bool ListHasName(const char *list, const char *name) {
    size_t len = strlen(name);
    for (const char *p = list; *p != '\0';) {
        size_t n = strcspn(p, " ");
        if (n == len && strncmp(p, name, len) == 0)
            return true;
        p += n;
        p += strspn(p, " ");
    }
    return false;
}

} // namespace

extern "C" DISK_PORT_TYPE VELSDiskPortTypeByName(const char *szName) {
    if (szName == nullptr || !MasksLoad())
        return DISK_PORT_TYPE_NONE;
    if (strncmp(szName, "isd", 3) == 0)
        return DISK_PORT_TYPE_ISD;
    if (strncmp(szName, "sd", 2) != 0) {
        VELSHW_LOG(LOG_DEBUG, "expected sdx or /dev/sdx, not %s, not match any port type", szName);
        return DISK_PORT_TYPE_NONE;
    }
    int index = VELSDiskNameIndex(szName);
    if (index < 0) {
        VELSHW_LOG_ERR("error or not supported disk path %s.", szName);
        return DISK_PORT_TYPE_NONE;
    }
    if (g_masks.esata != 0) {
        if (index <= 25 && Bit(g_masks.esata, index)) {
            char list[1024];
            if (VELSEunitDiskListGet(0, list, sizeof(list)) != 0)
                return DISK_PORT_TYPE_ESATA;
            return ListHasName(list, szName) ? DISK_PORT_TYPE_EUNIT : DISK_PORT_TYPE_ESATA;
        }
        if (index > 25 && Bit(g_masks.esata, index / 26 - 1))
            return DISK_PORT_TYPE_EUNIT;
    }
    if (Bit(g_masks.internal, index))
        return DISK_PORT_TYPE_INTERNAL;
    if (Bit(g_masks.usb, index))
        return DISK_PORT_TYPE_USB;
    if (Bit(g_masks.cache, index))
        return DISK_PORT_TYPE_CACHE;
    return DISK_PORT_TYPE_OTHER;
}
