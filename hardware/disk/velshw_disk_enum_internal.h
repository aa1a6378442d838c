// Pieces of the disk enumeration shared by the live enumeration and its cache file.
#pragma once

#include <velshw/disk_info.h>

#include <cstddef>

namespace velshw {

struct ContainerPort {
    int container;
    int portType;
};
// Containers in enumeration order, each with its port type.
extern const ContainerPort kContainerOrder[6];

// VELSDiskListPush that tells whether the record went in; when not, the record is freed.
bool DiskListAppend(DISK_LIST **head, DISK_INFO *info);

// A record as the cache file holds it (the file's offsets, not the memory layout).
void DiskEnumRecordEncode(const DISK_INFO &info, unsigned char (&out)[DISK_ENUM_RECORD_SIZE]);
// A record read back: false when a text is not terminated within its field, the name is empty
// or the path is not "/dev/" + name (a record of another program or a damaged file).
bool DiskEnumRecordDecode(const unsigned char (&in)[DISK_ENUM_RECORD_SIZE], DISK_INFO *info);

// The records of the open cache file whose container is in mask, appended to *head. The number
// taken; -1 when a read fails, -2 when the file shrinks while read or holds a damaged record
// (nothing is appended then).
int DiskEnumCacheRead(int fd, int mask, DISK_LIST **head);

} // namespace velshw
