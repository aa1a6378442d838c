// The unit's serial number as a digest: the source of the serial depends on the kind of unit.
#include <velsha/ha.h>
#include <vlibc/conf.h>
#include <vlibc/device.h>
#include <vlibc/file.h>
#include <vlibc/proc_query.h>
#include <vlibc/serial.h>

#include "vlibc_digest_internal.h"
#include "vlibc_paths.h"

#include <cstring>
#include <sodium.h>

namespace {

constexpr size_t kSerialBuffer = 36;

// Units with "support_xa" take the pair's serial when the cluster runs, have none on a dual-head
// unit, and the container variant's serial inside a container.
int SerialOfCrossUnit(char *serial, size_t size) {
    if (HAIsRunning() > 0)
        return HAGetSN(0, serial, static_cast<int>(size));
    if (VLIBCConfSupportDualHead() > 0)
        return -1;
    if (VLIBCProcIsOnHost(1) == 0)
        return VLIBDvxoGetSerialNumber(serial, static_cast<int>(size));
    return VLIBKxInfoGetSerial(serial, static_cast<int>(size));
}

} // namespace

extern "C" bool SerialDigestGet(unsigned char *buf, size_t len) {
    if (buf == nullptr || len < vlibc::kDigestMin || len > vlibc::kDigestMax)
        return false;
    if (sodium_init() < 0)
        return false;
    char xa[256] = {};
    const bool cross =
        VLIBCFileGetKeyValue(VLIBC_PATH_VELSINFO_CONF, "support_xa", xa, 255, 0) > 0 &&
        strcmp(xa, "yes") == 0;
    char serial[kSerialBuffer] = {};
    const int r = cross ? SerialOfCrossUnit(serial, sizeof serial)
                        : VLIBSerialNumberGet(serial, static_cast<int>(sizeof serial));
    // An empty serial would give every such unit the same vault key.
    if (r < 0 || serial[0] == '\0')
        return false;
    const bool ok = crypto_generichash(buf, len, reinterpret_cast<unsigned char *>(serial),
                                       strlen(serial), nullptr, 0) == 0;
    sodium_memzero(serial, sizeof serial);
    return ok;
}
