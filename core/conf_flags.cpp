// Feature flags that are read once and kept for the life of the process.
#include <cstring>
#include <initializer_list>

#include <vlibc/conf.h>
#include <vlibc/file.h>

#include "vlibc_paths.h"

namespace {

// One flag's answer, computed on the first call. The process runs one thread.
struct KeptFlag {
    bool known = false;
    int value = 0;

    template <typename Compute> int Get(Compute compute) {
        if (!known) {
            value = compute();
            known = true;
        }
        return value;
    }
};

// The value of key of the defaults file read into a buffer of size bytes; a value that does not
// fit, or a missing key or file, gives "" (no).
template <int size> bool ValueIs(const char *key, std::initializer_list<const char *> words) {
    char value[size] = {};
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VELSINFO_CONF, key, value, size, 0) <= 0)
        return false;
    for (const char *word : words) {
        if (std::strcmp(value, word) == 0)
            return true;
    }
    return false;
}

KeptFlag g_raid, g_aliVxo, g_podunit, g_blockM2Sata, g_virtual, g_rootOnIsolated, g_diskCompat,
    g_diskStatusDebug, g_multipath, g_sas, g_velsdrive, g_uart2;

} // namespace

extern "C" int VLIBCConfSupportRaid(void) {
    return g_raid.Get([] { return VLIBCConfSupportGet("supportraid"); });
}

extern "C" int VLIBCConfAliVxo(void) {
    return g_aliVxo.Get([] { return ValueIs<16>("ali_vxo", {"yes"}) ? 1 : 0; });
}

extern "C" int VLIBCConfIsPodunit(void) {
    return g_podunit.Get([] { return VLIBCConfSupportGet("podunit"); });
}

extern "C" int VLIBCConfBlockM2Sata(void) {
    return g_blockM2Sata.Get([] { return VLIBCConfSupportGet("blockm2sata"); });
}

extern "C" int VLIBCConfIsVirtualPlatform(void) {
    return g_virtual.Get([] {
        return ValueIs<16>("velsbios", {"kvmx64", "nextkvmx64", "kvmcloud"}) ? 1 : 0;
    });
}

extern "C" int VLIBCConfRootOnIsolatedDisk(void) {
    return g_rootOnIsolated.Get([] { return VLIBCConfSupportGet("root_on_isolated_disk"); });
}

extern "C" int VLIBCConfSupportDiskCompatibility(void) {
    return g_diskCompat.Get([] { return VLIBCConfSupportGet("support_disk_compatibility"); });
}

extern "C" int VLIBCConfSupportDiskStatusDebug(void) {
    return g_diskStatusDebug.Get([] { return VLIBCConfSupportGet("support_disk_status_debug"); });
}

extern "C" int VLIBCConfSupportMultipath(void) {
    return g_multipath.Get([] { return VLIBCConfSupportGet("support_multipath"); });
}

extern "C" int VLIBCConfSupportSas(void) {
    return g_sas.Get([] { return VLIBCConfSupportGet("supportsas"); });
}

extern "C" int VLIBCConfSupportVelsdriveAbility(void) {
    return g_velsdrive.Get([] { return VLIBCConfSupportGet("support_velsdrive_ability"); });
}

extern "C" int VLIBCConfSupportUart2(void) {
    return g_uart2.Get([] { return ValueIs<512>("supportuart2", {"yes"}) ? 1 : 0; });
}
