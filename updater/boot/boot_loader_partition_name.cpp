// SzUPDTGetDeviceByName and GetIdxByName: partition names of the flash update, compared
// without case.
#include <updt/boot_loader.h>

#include <strings.h>
#include <syslog.h>

// Finds flash partitions by name, ignoring case: one lookup searches the shared table and gives
// back the entry's device, the other searches a list its caller passes in and gives back an index.
// In both the first match wins, and an unknown name is logged and answered with nullptr or -1.
UPDT_PARTITION gUPDTPartitions[UPDT_PARTITION_MAX] = {};
int gUPDTPartitionCount = 0;

extern "C" char *SzUPDTGetDeviceByName(const char *name) {
    if (name == nullptr) {
        syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return nullptr;
    }
    // A count above UPDT_PARTITION_MAX is cut to the table's size, so the loop can't read past its
    // end.
    int count = gUPDTPartitionCount < UPDT_PARTITION_MAX ? gUPDTPartitionCount : UPDT_PARTITION_MAX;
    for (int i = 0; i < count; ++i) {
        if (strcasecmp(gUPDTPartitions[i].name, name) == 0)
            return gUPDTPartitions[i].device;
    }
    syslog(LOG_ERR, "%s(%d): unknown partition name [%s]", __func__, __LINE__, name);
    return nullptr;
}

extern "C" int GetIdxByName(const char *name, char names[][256], int count) {
    // A null list is accepted when count is zero or less: the loop doesn't run and the name is
    // reported as unknown.
    if (name == nullptr || (names == nullptr && count > 0)) {
        syslog(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (strcasecmp(names[i], name) == 0)
            return i;
    }
    syslog(LOG_ERR, "%s(%d): unknown partition name [%s]", __func__, __LINE__, name);
    return -1;
}
