// HAGetHostDirection, HAConfGetHAHostname, HAGetHostname, HAConfSetHAHostname,
// HAConfCleanRemote: which configured host this node is, and the host names.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <vlibc/error.h>

#include "velsha_internal.h"
#include "velsha_log.h"

#include <cstring>

extern "C" int HAGetHostDirection(void) {
    velsha::PriorityBracket bracket;
    char host0[64] = "";
    if (HAConfGet(HA_CONF_HOST0, 0, host0, sizeof(host0)) != 0) {
        HA_LOG_ERROR("Failed to get conf %s", "host0");
        return -1;
    }
    char local[64] = "";
    if (HAGetLocalHostname(local) < 1) {
        HA_LOG_ERROR("Failed to get host name");
        return -1;
    }
    return strcmp(host0, local) == 0 ? 0 : 1;
}

extern "C" int HAConfGetHAHostname(char *buffer, int size) {
    velsha::PriorityBracket bracket;
    if (buffer == nullptr || size <= 0) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (HAConfGet(HA_CONF_HA_HOSTNAME, 0, buffer, size) != 0) {
        HA_LOG_ERROR("Failed to get host from conf.");
        return -1;
    }
    return 0;
}

extern "C" int HAGetHostname(char *buffer, int size, int local) {
    velsha::PriorityBracket bracket;
    if (size < 64) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (HAIsRunning()) {
        if (buffer == nullptr ||
            HAConfGet(local ? HA_CONF_LOCAL_HOST : HA_CONF_REMOTE_HOST, 0, buffer, size) != 0) {
            HA_LOG_ERROR("Failed to get host from conf.");
            return -1;
        }
        return 0;
    }
    if (HANetLnxGetHostname(buffer) != 1) {
        HA_LOG_ERROR("Failed to get hostname." VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return -1;
    }
    return 0;
}

extern "C" int HAConfSetHAHostname(const char *name) {
    velsha::PriorityBracket bracket;
    if (name == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (HAConfSet(HA_CONF_HA_HOSTNAME, 0, name) != 0) {
        HA_LOG_ERROR("Failed to set host to conf");
        return -1;
    }
    return 0;
}

extern "C" int HAConfCleanRemote(void) {
    if (HAConfSet(HA_CONF_IS_HYBRID, 0, "false") != 0) {
        HA_LOG_ERROR("failed to clean is_hybrid.");
        return -1;
    }
    if (HAConfSet(HA_CONF_REMOTE_HOST, 0, "") != 0) {
        HA_LOG_ERROR("failed to clean remote host.");
        return -1;
    }
    if (HAConfSet(HA_CONF_REMOTE_IP, 0, "") != 0) {
        HA_LOG_ERROR("failed to clean remote ip.");
        return -1;
    }
    for (int i = 0; i < HA_CONF_INDEX_COUNT; ++i) {
        if (HAConfSet(HA_CONF_REMOTE_MAC, i, "") != 0) {
            HA_LOG_ERROR("failed to clean remote mac.");
            return -1;
        }
    }
    return 0;
}
