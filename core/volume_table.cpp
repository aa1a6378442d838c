// The storage daemon's volume table: one volume per line, six blank-separated columns.
#include "vlibc_log.h"
#include "vlibc_paths.h"
#include "volume_internal.h"

#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/volume.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vlibc::volume {

namespace {

std::vector<std::string_view> SplitColumns(std::string_view line) {
    std::vector<std::string_view> cols;
    constexpr std::string_view kBlanks = " \t\n";
    size_t pos = 0;
    while (true) {
        pos = line.find_first_not_of(kBlanks, pos);
        if (pos == std::string_view::npos)
            break;
        size_t end = line.find_first_of(kBlanks, pos);
        if (end == std::string_view::npos)
            end = line.size();
        cols.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return cols;
}

void CopyColumn(char *dst, size_t size, std::string_view src) {
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

int Location(std::string_view s) {
    if (s == "loc-internal")
        return VOLUME_LOC_INTERNAL;
    if (s == "loc-usb")
        return VOLUME_LOC_USB;
    if (s == "loc-esata")
        return VOLUME_LOC_ESATA;
    if (s == "loc-eunit")
        return VOLUME_LOC_EUNIT;
    return 0;
}

} // namespace

int ParseTableRow(const char *line, VOLUME_TAB_ENTRY *entry) {
    std::vector<std::string_view> cols = SplitColumns(line);
    if (cols.size() != 6) {
        VLIBC_LOG_DEBUG("Wrong volume table row format [%s]", line);
        return -1;
    }
    int location = Location(cols[4]);
    if (location == 0) {
        std::string loc(cols[4]);
        VLIBC_LOG_DEBUG("Invalid location [%s] in volumetab column", loc.c_str());
        VLIBC_ERR_SET(ERR_VOLUME_TABLE);
        VLIBC_LOG_DEBUG("Fail to parse volume table column from [%s]", line);
        return -1;
    }
    CopyColumn(entry->szDevPath, sizeof(entry->szDevPath), cols[0]);
    CopyColumn(entry->szMountPoint, sizeof(entry->szMountPoint), cols[1]);
    entry->status = cols[2] == "crashed"       ? VOLUME_STATUS_CRASHED
                    : cols[2] == "not_support" ? VOLUME_STATUS_NOT_SUPPORT
                                               : VOLUME_STATUS_NORMAL;
    entry->task = cols[3] == "building" ? VOLUME_TASK_BUILDING : VOLUME_TASK_NONE;
    entry->location = location;
    entry->containerType = cols[5] == "cnr-cross"      ? VOLUME_CNR_CROSS
                           : cols[5] == "cnr-internal" ? VOLUME_CNR_INTERNAL
                           : cols[5] == "cnr-eunit"    ? VOLUME_CNR_EUNIT
                                                       : VOLUME_CNR_OTHER;
    return 0;
}

int TableEnumFile(const char *path, VOLUME_TAB_ENTRY **ppList, const VOLUME_TAB_FILTER *pFilter) {
    if (ppList == nullptr) {
        VLIBC_LOG_ERR("Bad parameters");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (VLIBCFileExist(path) != 1)
        return 0;
    VLIBSZLIST *lines = VLIBCSzListAlloc(LIST_MIN_SIZE);
    if (lines == nullptr || VLIBCFileReadLines(path, &lines) < 0) {
        VLIBC_LOG_DEBUG("Fail to open [%s]", path);
        VLIBCSzListFree(lines);
        return -1;
    }
    VOLUME_TAB_ENTRY *head = nullptr;
    int rc = 0;
    for (int i = 0; i < lines->count; ++i) {
        const char *line = VLIBCSzListGet(lines, i);
        if (line == nullptr) {
            VLIBC_LOG_DEBUG("Null volume table row");
            continue;
        }
        vlibc::FreePtr<VOLUME_TAB_ENTRY> entry(
            static_cast<VOLUME_TAB_ENTRY *>(calloc(1, sizeof(VOLUME_TAB_ENTRY))));
        if (!entry) {
            VLIBC_LOG_DEBUG("calloc failed. %m");
            continue;
        }
        if (ParseTableRow(line, entry.get()) != 0)
            continue;
        int answer = VOLUME_FILTER_KEEP;
        if (pFilter != nullptr && pFilter->pFunc != nullptr)
            answer = pFilter->pFunc(entry.get(), pFilter->pContext);
        if (answer == VOLUME_FILTER_DROP)
            continue;
        if (answer == VOLUME_FILTER_FAIL) {
            rc = -1;
            break;
        }
        entry->pNext = head;
        head = entry.release();
        if (answer == VOLUME_FILTER_KEEP_STOP)
            break;
    }
    VLIBCSzListFree(lines);
    if (rc != 0) {
        VLIBVolumeTabListFree(head);
        return -1;
    }
    *ppList = head;
    return 0;
}

} // namespace vlibc::volume

extern "C" int VLIBVolumeTableEnum(VOLUME_TAB_ENTRY **ppList, const VOLUME_TAB_FILTER *pFilter) {
    return vlibc::volume::TableEnumFile(VLIBC_PATH_VOLUME_TABLE, ppList, pFilter);
}

extern "C" void VLIBVolumeTabListFree(VOLUME_TAB_ENTRY *pList) {
    while (pList != nullptr) {
        VOLUME_TAB_ENTRY *next = pList->pNext;
        free(pList);
        pList = next;
    }
}

extern "C" int VLIBVolumeLocationFilter(VOLUME_TAB_ENTRY *pEntry, void *pContext) {
    if (pEntry == nullptr)
        return VOLUME_FILTER_FAIL;
    int mask = pContext != nullptr ? *static_cast<const int *>(pContext) : 0;
    return (pEntry->location & mask) == 0 ? VOLUME_FILTER_DROP : VOLUME_FILTER_KEEP;
}
