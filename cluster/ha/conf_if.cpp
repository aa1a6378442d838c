// HAConfGetHeartbeatIf, HAConfGetMainIf, HAConfGetIfAttr, HAConfGetIfAddr, HAConfSetIf: the
// cluster's interfaces in the configuration.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include "velsha_internal.h"
#include "velsha_log.h"

#include <cstring>

namespace {

// The conf type of an attribute for an interface of this kind: bonds have keys of their own.
int AttrType(int kind, int attribute) {
    const bool bond = kind == HA_IF_BOND || kind == HA_IF_OVS_BOND;
    return (bond ? HA_CONF_HA_BOND_IF : HA_CONF_HA_IF) + attribute;
}

} // namespace

extern "C" int HAConfGetHeartbeatIf(char *buffer, int size) {
    if (buffer == nullptr || size < 1) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (HAConfGet(HA_CONF_DRBD_IF, 0, buffer, size) != 0) {
        HA_LOG_ERROR("Failed to get heartbeat interface.");
        return -1;
    }
    return 0;
}

extern "C" int HAConfGetMainIf(char *buffer, int size) {
    velsha::PriorityBracket bracket;
    if (buffer == nullptr || size < 1) {
        HA_LOG_EINVAL();
        return -1;
    }
    memset(buffer, 0, size_t(size));
    if (!HAIsRunning())
        return -1;
    return HAConfGet(HA_CONF_HA_IF_MAIN, 0, buffer, size) == 0 ? 0 : -1;
}

extern "C" int HAConfGetIfAttr(int attribute, const char *ifName, char *buffer, int size) {
    velsha::PriorityBracket bracket;
    if (buffer == nullptr || size < 1 || ifName == nullptr || attribute < HA_IF_ATTR_NAME ||
        attribute > HA_IF_ATTR_ENABLED) {
        HA_LOG_EINVAL();
        return -1;
    }
    HAIfName parsed;
    if (HAParseIfName(ifName, &parsed) != 0)
        return -1;
    return HAConfGet(AttrType(parsed.kind, attribute), parsed.index, buffer, size) == 0 ? 0 : -1;
}

extern "C" int HAConfGetIfAddr(const char *ifName, char *address, int addressSize, char *netmask,
                               int netmaskSize, int *enabled) {
    velsha::PriorityBracket bracket;
    if (ifName == nullptr || address == nullptr || netmask == nullptr || enabled == nullptr ||
        addressSize < 1 || netmaskSize < 1) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (!HAIsRunning())
        return -1;
    HAIfName parsed;
    if (HAParseIfName(ifName, &parsed) != 0) {
        HA_LOG_ERROR("Failed to parse interface %s", ifName);
        return -1;
    }
    memset(address, 0, size_t(addressSize));
    if (HAConfGet(AttrType(parsed.kind, HA_IF_ATTR_IP), parsed.index, address, addressSize) != 0) {
        HA_LOG_ERROR("Failed to get ip from conf. [%s] %d.", ifName, parsed.index);
        return -1;
    }
    memset(netmask, 0, size_t(netmaskSize));
    if (HAConfGet(AttrType(parsed.kind, HA_IF_ATTR_NETMASK), parsed.index, netmask, netmaskSize) !=
        0) {
        HA_LOG_ERROR("Failed to get netmask from conf. [%s] %d.", ifName, parsed.index);
        return -1;
    }
    char value[HA_CONF_VALUE_SIZE];
    if (HAConfGet(AttrType(parsed.kind, HA_IF_ATTR_ENABLED), parsed.index, value, sizeof(value)) !=
        0) {
        HA_LOG_ERROR("Failed to get if enabled from conf. [%s] %d.", ifName, parsed.index);
        return -1;
    }
    *enabled = strcmp(value, "true") == 0 ? 1 : 0;
    return 0;
}

extern "C" int HAConfSetIf(const char *ifName, const char *address, const char *netmask,
                           int enable) {
    velsha::PriorityBracket bracket;
    if (ifName == nullptr || address == nullptr || netmask == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (!HAIsRunning()) {
        HA_LOG_ERROR("ha not runnign");
        return -1;
    }
    HAIfName parsed;
    if (HAParseIfName(ifName, &parsed) != 0) {
        HA_LOG_ERROR("Failed to parse interface %s", ifName);
        return -1;
    }
    struct Write {
        int attribute;
        const char *value;
    };
    const Write writes[] = {
        {HA_IF_ATTR_NAME, ifName},
        {HA_IF_ATTR_IP, address},
        {HA_IF_ATTR_NETMASK, netmask},
    };
    if (enable == 1) {
        for (const Write &w : writes) {
            const int type = AttrType(parsed.kind, w.attribute);
            if (HAConfSet(type, parsed.index, w.value) != 0)
                HA_LOG_ERROR("Failed to set config:%d. idx:%d.", type, parsed.index);
        }
    }
    const int type = AttrType(parsed.kind, HA_IF_ATTR_ENABLED);
    if (HAConfSet(type, parsed.index, enable == 1 ? "true" : "false") != 0)
        HA_LOG_ERROR("Failed to set config:%d. idx:%d.", type, parsed.index);
    if (velsha::CrmRestartIp() < 0) {
        HA_LOG_ERROR("Failed to restart ip.");
        return -1;
    }
    return 0;
}
