// VELSDiskConfigDiskActionGet, VELSDiskActionListFree: the actions the disk-action database
// gives one disk.
#include <velshw/disk.h>
#include <velshw/disk_action.h>
#include <velshw/drive_bundle.h>
#include <velshw/smart.h>
#include <vlibc/file.h>
#include <vlibc/str.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex.h>
#include <strings.h>

#include "velshw_disk_compat_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

bool ContainsNoCase(const char *haystack, const char *needle) {
    return strcasestr(haystack, needle) != nullptr;
}

struct EntryListOwner {
    DISK_ACTION_ENTRY_LIST list{0, nullptr};
    ~EntryListOwner() {
        if (list.pEntries != nullptr)
            VELSDiskParseEnumFree(&list);
    }
};

bool EntryApplies(const DISK_ACTION_ENTRY &e, const char *path, const char *model,
                  const char *firmware, int container, int build) {
    if (!(strcasecmp(e.szModel, "ALL") == 0 ||
          VELSRegexMatch(model, e.szModel, REG_EXTENDED | REG_NOSUB, 0, 0) == 1))
        return false;
    if (e.szVersion[0] != '\0' && VELSDiskActionVersionMatch(e.szVersion, build) != 1)
        return false;
    if (VELSDiskActionVendorMatch(path, e.szVendor) != 1)
        return false;
    if (VELSDiskActionAdapterCardMatch(path, e.szAdapterCard) != 1)
        return false;
    if (e.szFirmware[0] != '\0' && !ContainsNoCase(firmware, e.szFirmware))
        return false;
    if (e.internal == 1) {
        if (container != DISK_CONTAINER_INTERNAL || e.szEunit[0] != '\0')
            return false;
    } else if (e.szEunit[0] != '\0') {
        if (container != DISK_CONTAINER_EUNIT)
            return false;
        char enclosure[32] = "";
        if (VELSDiskLocateHostGet(path, enclosure, sizeof(enclosure), 0) != 0)
            return false;
        if (!ContainsNoCase(enclosure, e.szEunit) && strcasecmp(e.szEunit, "ALL") != 0)
            return false;
    }
    return e.actionCode != DISK_ACTION_NONE;
}

} // namespace

extern "C" void VELSDiskActionListFree(DISK_ACTION_LIST **ppList) {
    if (ppList == nullptr) {
        VELSHW_LOG_ERR("ERROR: Invalid argument");
        return;
    }
    DISK_ACTION_LIST *node = *ppList;
    while (node != nullptr) {
        DISK_ACTION_LIST *next = node->next;
        free(node);
        node = next;
    }
    *ppList = nullptr;
}

extern "C" int VELSDiskConfigDiskActionGet(const char *szDevPath, unsigned int *pMask,
                                           DISK_ACTION_LIST **ppList) {
    if (szDevPath == nullptr || pMask == nullptr || ppList == nullptr || *ppList != nullptr) {
        VELSHW_LOG_ERR("Invalid parameter.");
        if (ppList != nullptr)
            VELSDiskActionListFree(ppList);
        return -1;
    }
    *pMask = 0;
    EntryListOwner db;
    if (VELSDiskActionDbLoad(VELSHW_DIR_DISK_ACTION, &db.list) != 0)
        return -1;
    char model[32] = "";
    if (VELSDiskModelGet(szDevPath, model, sizeof(model)) != 0) {
        VELSHW_LOG_ERR("Get Disk Model Error %s", szDevPath);
        return -1;
    }
    if (VLIBCStrTrim(model, nullptr, nullptr) < 0) {
        VELSHW_LOG_ERR("Trim space error %s", model);
        return -1;
    }
    char firmware[32] = "", serial[32] = "";
    if (VELSDiskFirmSerialRead(szDevPath, firmware, sizeof(firmware), serial, sizeof(serial)) !=
        0) {
        VELSHW_LOG_ERR("SmartFirmAndSerialRead error %s", szDevPath);
        return -1;
    }
    int container = 0;
    if (VELSDiskContainerGet(szDevPath, &container) != 0) {
        VELSHW_LOG_ERR("Can't get %s container info\n", szDevPath);
        return -1;
    }
    char buildText[32] = "";
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VERSION, "buildnumber", buildText, sizeof(buildText), 0) <=
        0) {
        VELSHW_LOG_ERR("Failed to get value of %s in %s", "buildnumber", VLIBC_PATH_VERSION);
        return -1;
    }
    int build = 0;
    if (velshw::DiskCompatNumberParse(buildText, &build) != 0) {
        VELSHW_LOG_ERR("Failed to get VXO Version %s", buildText);
        return -1;
    }
    unsigned int mask = 0;
    DISK_ACTION_LIST *head = nullptr, **tail = &head;
    for (int i = 0; i < db.list.count; ++i) {
        const DISK_ACTION_ENTRY &e = db.list.pEntries[i];
        if (!EntryApplies(e, szDevPath, model, firmware, container, build))
            continue;
        auto *node = static_cast<DISK_ACTION_LIST *>(calloc(1, sizeof(DISK_ACTION_LIST)));
        if (node == nullptr) {
            VELSHW_LOG_ERR("Allocate DISK_ACTION_LIST failed");
            VELSHW_LOG_ERR("Failed to append new disk action to action list");
            VELSDiskActionListFree(&head);
            return -1;
        }
        node->action = e.actionCode;
        memcpy(node->szExtraInfo, e.szExtraInfo, sizeof(node->szExtraInfo));
        *tail = node;
        tail = &node->next;
        mask |= 1u << e.actionCode;
    }
    *pMask = mask;
    *ppList = head;
    return 0;
}
