// The disk compatibility database on a file made from the fuzz input: the lookup of a few disks
// at a few builds, the interval of every firmware node, and the newest firmware.
#include <velshw/disk_compat.h>

#include "disk/velshw_disk_compat_internal.h"
#include "velshw_json.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz_input_file.h"

namespace {

template <size_t N> void CheckTerminated(const char (&s)[N]) {
    if (strnlen(s, N) >= N)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::InputFile(data, size);

    static const char *const kModels[] = {"WD40EFRX-68N32N0", "ST4000NE001", "", "a"};
    // Each pair supplies the last two arguments of the lookup; the first and last pairs try zero
    // and the largest int.
    static const int kBuilds[][2] = {{0, 0}, {42218, 3}, {42218, 10}, {2147483647, 2147483647}};
    for (const char *model : kModels) {
        for (const auto &b : kBuilds) {
            int status =
                velshw::DiskCompatStatusFromDb(path.c_str(), model, "82.00A82", b[0], b[1]);
            if (status < DISK_COMPAT_UNKNOWN || status > DISK_COMPAT_NOT_SUPPORT)
                abort();
        }
        DISK_COMPAT_FIRMWARE fw;
        // The 0x55 fill exposes members the call forgets: an unset string has no terminator and an
        // unset reserved member is not zero.
        memset(&fw, 0x55, sizeof(fw));
        int r = VELSDiskCompatibilityLatestFirmwareGet(model, path.c_str(), &fw);
        if (r < -1 || r > 1)
            abort();
        // The record is examined for a return of 1 alone; after 0 or -1 it may still hold the
        // fill.
        if (r == 1) {
            CheckTerminated(fw.szFirmware);
            CheckTerminated(fw.szFirmBin);
            if (fw.reserved1 != 0 || fw.reserved2 != 0)
                abort();
        }
    }

    // db owns the whole tree, and info, firmwares and node are borrowed from it, so it must stay
    // in scope until the loops end.
    velshw::JsonPtr db(velshw::JsonLoadFile(path.c_str()));
    json_object *info = velshw::JsonMember(db.get(), "disk_compatbility_info", json_type_object);
    if (info != nullptr) {
        json_object_object_foreach(info, model, firmwares) {
            (void)model;
            // The inner loop macro walks an object's table, so a model whose value is a string,
            // number or array is passed over.
            if (!json_object_is_type(firmwares, json_type_object))
                continue;
            json_object_object_foreach(firmwares, firmware, node) {
                (void)firmware;
                for (const char *version : {"0.0", "42218.3", "x"}) {
                    // -7 lies outside 0 to 3, so a call that returns 0 without storing a status is
                    // caught below.
                    int status = -7;
                    int r = VELSDiskCompatibilityIntervalGet(node, version, &status);
                    if (r == 0 && (status < 0 || status > 3))
                        abort();
                    if (r != 0 && r != -1)
                        abort();
                }
            }
        }
    }
    return 0;
}
