// HAConfKeyName, HAConfTypeMap, HANodeTypeToConfType: conf types, their keys and their fields.
#include <velsha/ha_conf.h>

#include "velsha_internal.h"
#define HA_SOURCE "conf.cc"
#include "velsha_log.h"

#include <cstddef>
#include <cstdio>

namespace {

#define HA_FIELD(name, field, indexed)                                                             \
    velsha::ConfKey {                                                                              \
        name, indexed, offsetof(HAConfRecord, field),                                              \
            sizeof(HAConfRecord::field) / ((indexed) ? HA_CONF_INDEX_COUNT : 1)                    \
    }

const velsha::ConfKey kKeys[HA_CONF_REAL_TYPE_MAX + 1] = {
    HA_FIELD("drbd_if", drbd_if, false),
    HA_FIELD("drbd_if_origin", drbd_if_origin, false),
    HA_FIELD("drbd_ip0", drbd_ip0, false),
    HA_FIELD("drbd_ip1", drbd_ip1, false),
    HA_FIELD("drbd_netmask", drbd_netmask, false),
    HA_FIELD("drbd_bond_mode_origin", drbd_bond_mode_origin, false),
    HA_FIELD("drbd_mtu_origin", drbd_mtu_origin, false),
    HA_FIELD("host0", host0, false),
    HA_FIELD("host1", host1, false),
    HA_FIELD("ip0", ip0, false),
    HA_FIELD("ip1", ip1, false),
    HA_FIELD("ping_serv_ip", ping_serv_ip, false),
    HA_FIELD("corosync_key", corosync_key, false),
    HA_FIELD("ha_sn", ha_sn, false),
    HA_FIELD("ha_sn_custom", ha_sn_custom, false),
    HA_FIELD("ha_model", ha_model, false),
    HA_FIELD("ha_unique", ha_unique, false),
    HA_FIELD("ha_hostname", ha_hostname, false),
    HA_FIELD("ha_if_main", ha_if_main, false),
    HA_FIELD("ha_gateway", ha_gateway, false),
    HA_FIELD("begin_time", begin_time, false),
    HA_FIELD("is_hybrid", is_hybrid, false),
    HA_FIELD("model_group", model_group, false),
    HA_FIELD("model0", model0, false),
    HA_FIELD("model1", model1, false),
    HA_FIELD("maxdisks0", maxdisks0, false),
    HA_FIELD("maxdisks1", maxdisks1, false),
    HA_FIELD("sn0", sn0, false),
    HA_FIELD("sn1", sn1, false),
    HA_FIELD("lan_num", lan_num, false),
    HA_FIELD("ha_if", ha_if, true),
    HA_FIELD("ha_ip", ha_ip, true),
    HA_FIELD("ha_netmask", ha_netmask, true),
    HA_FIELD("ha_if_enabled", ha_if_enabled, true),
    HA_FIELD("ha_bond_if", ha_bond_if, true),
    HA_FIELD("ha_bond_ip", ha_bond_ip, true),
    HA_FIELD("ha_bond_netmask", ha_bond_netmask, true),
    HA_FIELD("ha_bond_if_enabled", ha_bond_if_enabled, true),
    HA_FIELD("ha_mac_", ha_mac, true),
    HA_FIELD("mac0_", mac0, true),
    HA_FIELD("mac1_", mac1, true),
};

#undef HA_FIELD

// Direction types 41 to 48: the real type when this node is "host0", and when it is not.
constexpr int kDirection[8][2] = {{2, 3},  {3, 2},  {7, 8},   {8, 7},
                                  {9, 10}, {10, 9}, {39, 40}, {40, 39}};

} // namespace

static_assert(sizeof(HAConfRecord) == 2962, "HAConfRecord: the fields of the configuration");

namespace velsha {
const ConfKey *ConfKeyOf(int realType) {
    return realType >= 0 && realType <= HA_CONF_REAL_TYPE_MAX ? &kKeys[realType] : nullptr;
}
} // namespace velsha

extern "C" bool HAConfKeyName(int realType, int index, char *key) {
    const velsha::ConfKey *k = velsha::ConfKeyOf(realType);
    if (k == nullptr || key == nullptr)
        return false;
    if (!k->indexed)
        return snprintf(key, HA_CONF_KEY_SIZE, "%s", k->name) < HA_CONF_KEY_SIZE;
    if (index < 0 || index >= HA_CONF_INDEX_COUNT)
        return false;
    return snprintf(key, HA_CONF_KEY_SIZE, "%s%d", k->name, index) < HA_CONF_KEY_SIZE;
}

extern "C" bool HAConfTypeMap(int type, int *realType) {
    if (realType == nullptr || type < 0 || type > HA_CONF_TYPE_MAX) {
        HA_LOG_EINVAL();
        return false;
    }
    if (type <= HA_CONF_REAL_TYPE_MAX) {
        *realType = type;
        return true;
    }
    const int direction = HAGetHostDirection();
    if (direction < 0) {
        HA_LOG_ERROR("Failed to get host direction");
        return false;
    }
    *realType = kDirection[type - HA_CONF_LOCAL_DRBD_IP][direction];
    return true;
}

extern "C" int HANodeTypeToConfType(int nodeType) {
    switch (nodeType) {
    case 1:
        return HA_CONF_LOCAL_HOST;
    case 2:
        return HA_CONF_REMOTE_HOST;
    case 3:
        return HA_CONF_HOST0;
    case 4:
        return HA_CONF_HOST1;
    default:
        return HA_CONF_INVALID;
    }
}

bool velsha::ConfKeyResolve(int type, int index, int *realType, char *key) {
    if (!HAConfTypeMap(type, realType)) {
        HA_LOG_ERROR("Failed to map conf type %d to real conf type", type);
        return false;
    }
    if (!HAConfKeyName(*realType, index, key)) {
        HA_LOG_ERROR("Failed to get the key of conf type %d, idx %d", type, index);
        return false;
    }
    return true;
}
