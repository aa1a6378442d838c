// ebox_host_info_disk_name_get, ebox_disk_ebox_name_get(_raw): the name of the unit that holds
// a disk ("TM3733-2": the model without its maker's prefix, then the unit's place in the unit
// sequence) and the disk's index within the unit.
#include <velshw/ebox.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kMakerPrefix = "Velstrom-";

} // namespace

// The index counts within the record's whole disk list, which after a merge also holds the disks
// of chained chips. When no record lists the disk the result is -1 and buf is left untouched.
extern "C" int ebox_host_info_disk_name_get(const char *disk, char *buf, int size,
                                            EBOX_HOST_INFO *list) {
    if (disk == nullptr || buf == nullptr || size <= 0 || list == nullptr)
        return -1;
    for (EBOX_HOST_INFO *rec = list; rec != nullptr; rec = rec->pNext) {
        if (rec->pslDevices == nullptr)
            continue;
        const int index = VLIBCSzListFind(rec->pslDevices, disk);
        if (index < 0)
            continue;
        const char *model =
            rec->handle.UniqueGet != nullptr ? rec->handle.UniqueGet(&rec->handle) : "Unknown";
        // The prefix is cut after formatting, so it counts against the 32 bytes. Model
        // "Velstrom-TM3733" with iSeq 2 gives "Velstrom-TM3733-2", and skipping 9 characters
        // leaves "TM3733-2".
        char name[32];
        snprintf(name, sizeof(name), "%s-%u", model != nullptr ? model : "Unknown",
                 static_cast<unsigned>(rec->iSeq));
        const char *shown = name;
        if (strncmp(name, kMakerPrefix, strlen(kMakerPrefix)) == 0)
            shown += strlen(kMakerPrefix);
        snprintf(buf, static_cast<size_t>(size), "%s", shown);
        return index;
    }
    return -1;
}

extern "C" int ebox_disk_ebox_name_get_raw(const char *disk, char *buf, int size) {
    if (disk == nullptr || buf == nullptr)
        return -1;
    // Must start null, because ebox_host_info_enum walks any list it is given and appends to it.
    EBOX_HOST_INFO *list = nullptr;
    const int units = ebox_host_info_enum(&list);
    // No units (0) and a failed enumeration (-1) both end as -1.
    const int index = units > 0 ? ebox_host_info_disk_name_get(disk, buf, size, list) : -1;
    ebox_host_info_free(list);
    return index;
}

extern "C" int ebox_disk_ebox_name_get(const char *disk, char *buf, int size) {
    if (disk == nullptr || buf == nullptr || !ebox_is_eunit_supported())
        return -1;
    return ebox_disk_ebox_name_get_raw(disk, buf, size);
}
