// ebox_host_info_merge, ebox_host_info_add, ebox_host_info_chain_append: one record per unit
// attached directly to a host port, with the chips of the units chained behind it appended to
// its chain and their disks to its disk list, numbered by the appliance's unit sequence.
#include <velshw/ebox.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/str.h>
#include <vlibc/trusted_file.h>

#include <cstdlib>
#include <cstring>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

using velshw::ebox::Same;

namespace {

constexpr size_t kDevPrefixLen = 5; // "/dev/"

// The array is fixed at 32 bytes because ebox_host_info_device_emid_get refuses a smaller buffer.
bool EmidOf(EBOX_HANDLE *h, char (&emid)[32]) {
    memset(emid, 0, sizeof(emid));
    return ebox_host_info_device_emid_get(h, emid, sizeof(emid)) == 1;
}

// 1-based place of the device's name in the sequence, 0 when no entry starts it. A device
// entry that is not "/dev/<name>" and an empty sequence entry (which would start every name)
// match nothing.
int SequenceOf(const char *device, const VLIBSZLIST *sequence) {
    if (strncmp(device, "/dev/", kDevPrefixLen) != 0)
        return 0;
    const char *name = device + kDevPrefixLen;
    for (int i = 0; i < sequence->count; ++i) {
        const char *entry = VLIBCSzListGet(sequence, i);
        if (entry == nullptr || entry[0] == '\0')
            continue;
        // The entry has to lead the name, and the first such entry wins: with the sequence
        // "sdb,sda", "/dev/sda" gives 2.
        if (strncmp(name, entry, strlen(entry)) == 0)
            return i + 1;
    }
    return 0;
}

// Here rec->handle stands for the unit and its first chip hangs on pNextChip, which
// ebox_handle_get refuses if it is null. The record is linked only as the last step, so after a 0
// the caller can still free it.
int AddDirect(EBOX_HOST_INFO **head, EBOX_HOST_INFO *rec, const VLIBSZLIST *sequence) {
    if (!ebox_unit_handle_get(rec->szPath, &rec->handle, rec->uHostNo) ||
        !ebox_handle_get(rec->szPath, rec->handle.pNextChip, rec->uHostNo))
        return 0;
    rec->pslDevices = VLIBCSzListAlloc(512);
    if (rec->pslDevices == nullptr)
        return 0;
    char list[512] = {};
    if (!velshw::ebox::InfoRead(&rec->handle, "vels_device_list", list, sizeof(list), 512) ||
        VLIBCStrSep(list, ",", &rec->pslDevices) < 0)
        return 0;
    // With a sequence, a unit needs at least one disk to be placed, and one that is not listed
    // gets 0. Without a sequence each direct unit gets 1.
    if (sequence != nullptr) {
        const char *first = VLIBCSzListGet(rec->pslDevices, 0);
        if (rec->pslDevices->count == 0 || first == nullptr)
            return 0;
        rec->iSeq = SequenceOf(first, sequence);
    } else {
        rec->iSeq = 1;
    }
    // Appending at the tail keeps the units in the order of the source list.
    EBOX_HOST_INFO **tail = head;
    while (*tail != nullptr)
        tail = &(*tail)->pNext;
    *tail = rec;
    return 1;
}

// Inserted after every record whose EMID is not greater.
int AddChained(EBOX_HOST_INFO **head, EBOX_HOST_INFO *rec) {
    if (!ebox_handle_get(rec->szPath, &rec->handle, rec->uHostNo))
        return 0;
    char emid[32];
    if (!EmidOf(&rec->handle, emid)) {
        VELSHW_LOG_ERR("Failed to get EMID of %s", rec->szPath);
        return 0;
    }
    // Compared as numbers, so "10" sorts after "9", which a text comparison would reverse.
    const long mine = strtol(emid, nullptr, 10);
    EBOX_HOST_INFO **at = head;
    while (*at != nullptr) {
        char other[32];
        // One unreadable EMID in the list makes the insertion fail, with the list unchanged and
        // the new record not linked.
        if (!EmidOf(&(*at)->handle, other)) {
            VELSHW_LOG_ERR("Failed to get EMID of %s", (*at)->szPath);
            return 0;
        }
        // Stopping only at a strictly greater value keeps equal EMIDs in arrival order: a new 1
        // put into 1, 2 lands between them.
        if (strtol(other, nullptr, 10) > mine)
            break;
        at = &(*at)->pNext;
    }
    rec->pNext = *at;
    *at = rec;
    return 1;
}

// Appends chip to the first unit whose first chip reads the same value of the key; false
// when none does or the append fails.
bool AppendByKey(EBOX_HOST_INFO *units, EBOX_HANDLE *chip, int (*get)(EBOX_HANDLE *, char *, int)) {
    char mine[32] = {};
    if (!get(chip, mine, sizeof(mine)))
        return false;
    for (EBOX_HOST_INFO *unit = units; unit != nullptr; unit = unit->pNext) {
        char theirs[32] = {};
        // A unit without a chip, or whose chip lacks the key, is passed over, so two missing
        // values never count as a match.
        if (unit->handle.pNextChip == nullptr ||
            !get(unit->handle.pNextChip, theirs, sizeof(theirs)))
            continue;
        if (strcmp(mine, theirs) == 0)
            return ebox_host_info_chain_append(unit, chip) == 1;
    }
    return false;
}

} // namespace

extern "C" int ebox_host_info_add(EBOX_HOST_INFO **head, EBOX_HOST_INFO *source,
                                  const VLIBSZLIST *sequence) {
    if (head == nullptr || source == nullptr)
        return 0;
    auto *rec = static_cast<EBOX_HOST_INFO *>(calloc(1, sizeof(EBOX_HOST_INFO)));
    if (rec == nullptr)
        return 0;
    // Only plain values are copied. The source's handle chain and disk list belong to the source,
    // and sharing them would free them twice, so AddDirect and AddChained build the handle again
    // from szPath.
    memcpy(rec->szVendorId, source->szVendorId, sizeof(rec->szVendorId));
    memcpy(rec->szDeviceId, source->szDeviceId, sizeof(rec->szDeviceId));
    memcpy(rec->szPath, source->szPath, sizeof(rec->szPath));
    rec->uHostNo = source->uHostNo;
    rec->blDeepSleep = source->blDeepSleep;
    char emid[32];
    // An unreadable EMID counts as not direct. AddChained reads it again and returns 0 if that
    // fails too.
    const bool direct = EmidOf(&source->handle, emid) && Same(emid, "0");
    // Both helpers link the record only on success, so freeing it after a failure cannot leave a
    // dangling entry in the list.
    const int added = direct ? AddDirect(head, rec, sequence) : AddChained(head, rec);
    if (!added)
        ebox_host_info_free(rec);
    return added;
}

// On 1 the unit's chain owns chip and ebox_host_info_free releases it with the unit; on 0 the
// caller still owns it.
extern "C" int ebox_host_info_chain_append(EBOX_HOST_INFO *main, EBOX_HANDLE *chip) {
    if (main == nullptr || chip == nullptr || main->pslDevices == nullptr)
        return 0;
    char list[512] = {};
    if (!velshw::ebox::InfoRead(chip, "vels_device_list", list, sizeof(list), 512) ||
        VLIBCStrSep(list, ",", &main->pslDevices) < 0)
        return 0;
    // The end of the chain is found by a null link, so the new last chip must not carry an old
    // one.
    chip->pNextChip = nullptr;
    EBOX_HANDLE **last = &main->handle.pNextChip;
    while (*last != nullptr)
        last = &(*last)->pNextChip;
    *last = chip;
    return 1;
}

// Reads the given list without changing it; the caller frees both that list and the result. Null
// means either that there are no direct units or that the sequence could not be built.
extern "C" EBOX_HOST_INFO *ebox_host_info_merge(EBOX_HOST_INFO *list) {
    VLIBSZLIST *sequence = nullptr;
    char value[512] = {};
    // The order is the system's only from root's trusted file in /tmp.
    vlibc::UniqueFd order = vlibc::TrustedFileOpen(VELSHW_PATH_EUNITSEQ);
    // Not fatal: the merge goes on with a null sequence, and AddDirect then numbers each unit 1.
    if (!order)
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
    // Reads through the descriptor already open instead of opening VELSHW_PATH_EUNITSEQ again, so
    // the value comes from the file that was opened above.
    if (order && VLIBCFileGetKeyValue(vlibc::OpenFdPath(order.get()).c_str(), "eunitseq", value,
                                      sizeof(value), 0) > 0) {
        sequence = VLIBCSzListAlloc(4);
        if (sequence == nullptr) {
            VELSHW_LOG_ERR("no mem space available.");
            return nullptr;
        }
        if (VLIBCStrSep(value, ",", &sequence) < 0) {
            VELSHW_LOG_ERR("failed to parse host sequence.");
            VLIBCSzListFree(sequence);
            return nullptr;
        }
    }
    EBOX_HOST_INFO *units = nullptr;
    EBOX_HOST_INFO *chained = nullptr;
    // The hosts are split first because a chained one may be listed before its unit: in name order
    // "host10" precedes "host2". Matching has to wait until all units are known.
    for (EBOX_HOST_INFO *rec = list; rec != nullptr; rec = rec->pNext) {
        char emid[32];
        const bool direct = EmidOf(&rec->handle, emid) && Same(emid, "0");
        if (!ebox_host_info_add(direct ? &units : &chained, rec, direct ? sequence : nullptr))
            VELSHW_LOG_ERR("failed to merge host %u", rec->uHostNo);
    }
    if (units != nullptr) {
        // The chained list is sorted by EMID, so chips join a unit's chain in that order. Each is
        // matched by "sata_host" first and by "port_no" only if that fails.
        for (EBOX_HOST_INFO *rec = chained; rec != nullptr; rec = rec->pNext) {
            // A fresh handle is allocated because rec->handle is embedded in a record that is
            // freed below, while the unit's chain must outlive it.
            vlibc::FreePtr<EBOX_HANDLE> chip(
                static_cast<EBOX_HANDLE *>(calloc(1, sizeof(EBOX_HANDLE))));
            if (!chip)
                continue;
            // Appended, the unit's chain holds it.
            if (ebox_handle_get(rec->szPath, chip.get(), rec->uHostNo) &&
                (AppendByKey(units, chip.get(), ebox_host_info_sata_host_get) ||
                 AppendByKey(units, chip.get(), ebox_host_info_port_no_get)))
                (void)chip.release();
        }
    }
    ebox_host_info_free(chained);
    VLIBCSzListFree(sequence);
    return units;
}
