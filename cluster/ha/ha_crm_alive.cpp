// HAIsCrmAlive, HAIsCorosyncAlive, HAIsPacemakerAlive: whether the cluster daemons run.
#include <velsha/ha.h>

#include <vlibc/proc_query.h>

#include "velsha_log.h"
#include "velsha_paths.h"

extern "C" int HAIsCorosyncAlive(void) {
    return VLIBCProcIsAliveByPidFile(HA_PATH_COROSYNC_PID) == 1 ? 1 : 0;
}

extern "C" int HAIsPacemakerAlive(void) {
    return VLIBCProcIsAliveByPidFile(HA_PATH_PACEMAKER_PID) == 1 ? 1 : 0;
}

extern "C" int HAIsCrmAlive(void) {
    const int c = HAIsCorosyncAlive();
    const int p = HAIsPacemakerAlive();
    if (c != p)
        HA_LOG_ERROR("ERROR. corosync:%d. pcmk:%d.", c, p);
    return c & p;
}
