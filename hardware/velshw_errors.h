// Error codes of this library beyond the core table (the codes callers compare against).
#pragma once

// A file that should be there is missing.
#ifndef ERR_VELSHW_NOT_EXIST
#define ERR_VELSHW_NOT_EXIST 0x0700
#endif
// The disk-action database could not be read.
#ifndef ERR_VELSHW_DISK_ACTION_DB
#define ERR_VELSHW_DISK_ACTION_DB 0x2B00
#endif
