// The host-information reader on an information file "vels_pm_info" made from the fuzz input:
// the chip handle, the record filled from it, the error-handling state and the model tables.
// What the record holds must agree with what the handle reads.
#include "ebox/velshw_ebox_internal.h"

#include <velshw/ebox.h>
#include <velshw/ebox_ops.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// mkdtemp replaces the X characters in place, so this has to be a writable array and not a pointer
// to a literal.
char g_dir[] = "/tmp/ebox-host-info-fuzz-XXXXXX";

// The directory is made on the first call. The result ends in "/", so a file name can be appended
// directly.
const std::string &Dir() {
    static const std::string dir = [] {
        if (mkdtemp(g_dir) == nullptr)
            abort();
        // The handler is registered before the static string is complete, so at exit it runs after
        // that string is destroyed. It therefore builds its paths from g_dir.
        atexit([] {
            unlink((std::string(g_dir) + "/vels_pm_info").c_str());
            rmdir(g_dir);
        });
        return std::string(g_dir) + "/";
    }();
    return dir;
}

void WriteInput(const uint8_t *data, size_t size) {
    // Opening with "w" empties the file, so nothing of a longer earlier input remains. fclose is
    // checked because buffered bytes may fail to be written only then.
    FILE *fp = fopen((Dir() + "vels_pm_info").c_str(), "we");
    if (fp == nullptr || fwrite(data, 1, size, fp) != size || fclose(fp) != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    WriteInput(data, size);
    const std::string info = Dir() + "vels_pm_info";
    char buf[512];
    for (const char *key : {"deviceid", "EMID", "Unique", "vendorid", "vels_device_list",
                            "sata_host", "port_no", "error_handle", "deepsleep_support"})
        ebox_info_key_get(key, info.c_str(), buf, sizeof(buf));

    // Zeroed memory lets the free at the end work on a record that HandleFill refused or filled in
    // part.
    auto *rec = static_cast<EBOX_HOST_INFO *>(calloc(1, sizeof(EBOX_HOST_INFO)));
    if (rec == nullptr)
        abort();
    if (velshw::ebox::HandleFill(Dir().c_str(), &rec->handle, 1)) {
        EBOX_HANDLE *h = &rec->handle;
        int flag = 0;
        ebox_host_info_error_process_get(h, &flag);
        ebox_host_info_device_unique_get(h, buf, 32);
        ebox_host_info_device_emid_get(h, buf, 32);
        ebox_has_device_list(h);
        // The getters are optional: each pointer is tested before the call, and a handle without
        // one passes.
        if (h->UniqueGet != nullptr && h->UniqueGet(h) == nullptr)
            abort();
        if (h->MaxDiskGet != nullptr && h->MaxDiskGet(h) > 5)
            abort();
        if (h->FanNumGet != nullptr && h->FanNumGet(h) > 4)
            abort();
        if (ebox_host_info_fill(rec)) {
            // memchr is bounded by the field's size, so a missing terminator is found without
            // reading beyond the field.
            if (memchr(rec->szVendorId, 0, sizeof(rec->szVendorId)) == nullptr ||
                memchr(rec->szDeviceId, 0, sizeof(rec->szDeviceId)) == nullptr)
                abort();
            // The record's disks are the handle's list, split at ",".
            char list[512] = {};
            if (!h->DevicePathGet(h, list, sizeof(list)))
                abort();
            // Entries "sda" and "sdb" join to "sda,sdb", which must equal the handle's text
            // exactly; no entries give "", matching an empty list.
            std::string joined;
            for (int i = 0; i < rec->pslDevices->count; ++i)
                joined += (i ? "," : "") + std::string(VLIBCSzListGet(rec->pslDevices, i));
            if (joined != list)
                abort();
            char name[32] = "unset";
            // A record without disks has no first entry, and the name lookup is then skipped.
            const char *first = VLIBCSzListGet(rec->pslDevices, 0);
            if (first != nullptr &&
                ebox_host_info_disk_name_get(first, name, sizeof(name), rec) != 0)
                abort();
        }
    }
    ebox_host_info_free(rec);
    return 0;
}
