// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <velshw/boot_lock.h>
#include <velshw/disk.h>
#include <velshw/system.h>

#include "velshw_log.h"
