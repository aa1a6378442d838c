// Pieces of the volume functions shared between their source files and tested on their own.
#pragma once

#include <cstddef>
#include <vlibc/volume.h>

namespace vlibc::volume {

// Parses one row of the volume table into entry (zero-filled by the caller). 0 when the row
// makes an entry, -1 when it is skipped (logged; a bad column also sets ERR_VOLUME_TABLE).
int ParseTableRow(const char *line, VOLUME_TAB_ENTRY *entry);

// The volume attribute as its extended attribute stores it: value holds the n bytes read and
// room for one more. 0 with *pAttr set, -1 when the text is no number of int range (logged).
int ParseAttributeValue(char *value, size_t n, int *pAttr);

// VLIBVolumeTableEnum over the table file at path.
int TableEnumFile(const char *path, VOLUME_TAB_ENTRY **ppList, const VOLUME_TAB_FILTER *pFilter);

} // namespace vlibc::volume
