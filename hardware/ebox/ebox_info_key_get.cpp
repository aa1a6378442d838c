// ebox_info_key_get and the per-key readers of a handle's information file "vels_pm_info".
#include <velshw/ebox.h>
#include <vlibc/file.h>

#include <cstring>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_log.h"

namespace velshw::ebox {

// A buffer below minSize is refused before the file is read, so a caller gets 0 instead of a value
// that might not fit: "deviceid" with 16 bytes fails, while "vendorid" accepts any positive size.
int InfoRead(EBOX_HANDLE *h, const char *key, char *buf, int size, int minSize) {
    if (h == nullptr || buf == nullptr || size <= 0 || size < minSize)
        return 0;
    return ebox_info_key_get(key, h->szInfoPath, buf, size);
}

bool JoinPath(char *out, size_t size, const char *dir, const char *name) {
    // No separator is added, so dir must end in "/", as the paths built by HostInfoInit do.
    int n = snprintf(out, size, "%s%s", dir, name);
    // snprintf returns the length it needed, so a result equal to size already means the path was
    // cut.
    return n >= 0 && size_t(n) < size;
}

void CopyText(char *dst, size_t size, const char *src) {
    if (size == 0)
        return;
    // Leaves room for the terminator: with size 4, "abcdef" becomes "abc".
    const size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Two null pointers do not count as the same.
bool Same(const char *a, const char *b) {
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

// The direction matters: "Velstrom-KV3" leads "Velstrom-KV3739", but not the reverse. An empty
// name leads every entry.
bool LeadingPartOf(const char *name, const char *entry) {
    return name != nullptr && entry != nullptr && strncmp(name, entry, strlen(name)) == 0;
}

} // namespace velshw::ebox

using velshw::ebox::InfoRead;

namespace {

// Smallest buffers the readers below accept; callers' arrays must be at least this large or the
// read fails.
constexpr int kKeySize = 32;
constexpr int kListSize = 512;

} // namespace

extern "C" int ebox_info_key_get(const char *key, const char *file, char *buf, int size) {
    if (key == nullptr || file == nullptr || buf == nullptr || size <= 0)
        return 0;
    return VLIBCFileGetKeyValue(file, key, buf, size, 0) > 0 ? 1 : 0;
}

extern "C" int ebox_vendorid_get(EBOX_HANDLE *h, char *buf, int size) {
    return InfoRead(h, "vendorid", buf, size, 1);
}

extern "C" int ebox_deviceid_get(EBOX_HANDLE *h, char *buf, int size) {
    return InfoRead(h, "deviceid", buf, size, kKeySize);
}

extern "C" int ebox_device_path_get(EBOX_HANDLE *h, char *buf, int size) {
    return InfoRead(h, "vels_device_list", buf, size, kListSize);
}

// A key that is present with an empty value still counts as no list.
extern "C" int ebox_has_device_list(EBOX_HANDLE *h) {
    char list[kListSize] = {};
    return InfoRead(h, "vels_device_list", list, sizeof(list), kListSize) && list[0] != '\0' ? 1
                                                                                             : 0;
}

extern "C" int ebox_host_info_device_unique_get(EBOX_HANDLE *h, char *buf, int size) {
    // Tested here although InfoRead tests it too, because the error message reads h->uHostNo.
    if (h == nullptr)
        return 0;
    if (!InfoRead(h, "Unique", buf, size, kKeySize)) {
        VELSHW_LOG_ERR("Failed to get Unique of host %u", h->uHostNo);
        return 0;
    }
    return 1;
}

// The merge treats the value "0" as a unit attached directly to the host and sorts the others by
// its number.
extern "C" int ebox_host_info_device_emid_get(EBOX_HANDLE *h, char *buf, int size) {
    if (h == nullptr)
        return 0;
    if (!InfoRead(h, "EMID", buf, size, kKeySize)) {
        VELSHW_LOG_ERR("Failed to get EMID of host %u", h->uHostNo);
        return 0;
    }
    return 1;
}

// A miss is not logged: AppendByKey takes it as no match, and the merge then tries "port_no".
extern "C" int ebox_host_info_sata_host_get(EBOX_HANDLE *h, char *buf, int size) {
    return InfoRead(h, "sata_host", buf, size, kKeySize);
}

extern "C" int ebox_host_info_port_no_get(EBOX_HANDLE *h, char *buf, int size) {
    return InfoRead(h, "port_no", buf, size, kKeySize);
}

// ebox_host_info_fill takes a 0 from here as "no", so a file without the key does not reject the
// host.
extern "C" int ebox_host_info_deep_sleep_get(EBOX_HANDLE *h, char *buf, int size) {
    return InfoRead(h, "deepsleep_support", buf, size, kKeySize);
}
