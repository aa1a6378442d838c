// Pieces of the volume functions shared between their source files and tested on their own.
#pragma once

#include <vlibc/volume.h>

namespace vlibc::volume {

// Parses one row of the volume table into entry (zero-filled by the caller). 0 when the row
// makes an entry, -1 when it is skipped (logged; a bad column also sets ERR_VOLUME_TABLE).
int ParseTableRow(const char *line, VOLUME_TAB_ENTRY *entry);

// VLIBVolumeTableEnum over the table file at path.
int TableEnumFile(const char *path, VOLUME_TAB_ENTRY **ppList, const VOLUME_TAB_FILTER *pFilter);

} // namespace vlibc::volume
