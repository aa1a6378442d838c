// HAGetEnabledIfs: the cluster interfaces the configuration has enabled.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include "velsha_internal.h"
#include "velsha_log.h"

#include <cstring>

namespace {

bool Enabled(int type, int index) {
    char value[HA_CONF_VALUE_SIZE];
    if (HAConfGet(type, index, value, sizeof(value)) != 0) {
        if (type == HA_CONF_HA_IF_ENABLED)
            HA_LOG_ERROR("Failed to get if from conf. %d.", index);
        else
            HA_LOG_ERROR("Failed to get bond if from conf. %d.", index);
        return false;
    }
    return strcmp(value, "true") == 0;
}

// Fills one record from the name, address and netmask types that follow `first`.
void Fill(HAEnabledIf &record, int first, int index) {
    if (HAConfGet(first, index, record.name, sizeof(record.name)) != 0) {
        record.name[0] = '\0';
        HA_LOG_ERROR("Failed to get if from conf. %d.", index);
    }
    if (HAConfGet(first + 1, index, record.ip, sizeof(record.ip)) != 0) {
        record.ip[0] = '\0';
        HA_LOG_ERROR("Failed to get ip from conf. %d.", index);
    }
    if (HAConfGet(first + 2, index, record.netmask, sizeof(record.netmask)) != 0) {
        record.netmask[0] = '\0';
        HA_LOG_ERROR("Failed to get if from conf. %d.", index);
    }
}

} // namespace

extern "C" int HAGetEnabledIfs(HAEnabledIf *records, int count) {
    if (records == nullptr || count != HA_ENABLED_IF_COUNT) {
        HA_LOG_EINVAL();
        return -1;
    }
    velsha::PriorityBracket bracket;
    memset(records, 0, sizeof(HAEnabledIf) * HA_ENABLED_IF_COUNT);
    int n = 0;
    // Plain and bond interfaces of twelve indexes may be more than the twelve records: the
    // records fill up and the rest is not looked at.
    for (int i = 0; i < HA_CONF_INDEX_COUNT && n < HA_ENABLED_IF_COUNT; ++i) {
        if (Enabled(HA_CONF_HA_IF_ENABLED, i))
            Fill(records[n++], HA_CONF_HA_IF, i);
        if (n < HA_ENABLED_IF_COUNT && Enabled(HA_CONF_HA_BOND_IF_ENABLED, i))
            Fill(records[n++], HA_CONF_HA_BOND_IF, i);
    }
    return n;
}
