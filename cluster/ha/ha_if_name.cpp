// HAGetIfType, HAParseIfName: the kind and index of a network interface's name.
#include <velsha/ha.h>

#include <vlibc/error.h>

#include "velsha_log.h"

#include <cstdio>
#include <cstring>

namespace {

// Sorts an interface name into a kind by its prefix and reads the number behind it. HAParseIfName
// takes the kind from HAGetIfType and stops when no prefix matches, leaving the index unset.
constexpr int kErrUnknownIf = 0xD900;

struct Prefix {
    const char *text;
    int kind;
};
// Tested in this order: "ovs_eth" must not be taken for "eth".
constexpr Prefix kPrefixes[] = {
    {"eth", HA_IF_ETH},         {"ntb_eth", HA_IF_ETH},       {"bond", HA_IF_BOND},
    {"ovs_eth", HA_IF_OVS_ETH}, {"ovs_bond", HA_IF_OVS_BOND},
};

} // namespace

extern "C" int HAGetIfType(const char *name) {
    if (name == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return HA_IF_UNKNOWN;
    }
    for (const Prefix &p : kPrefixes)
        if (strncmp(name, p.text, strlen(p.text)) == 0)
            return p.kind;
    return HA_IF_UNKNOWN;
}

extern "C" int HAParseIfName(const char *name, HAIfName *parsed) {
    if (name == nullptr || parsed == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    parsed->kind = HAGetIfType(name);
    if (parsed->kind == HA_IF_UNKNOWN)
        return VLIBC_ERR_FAIL(kErrUnknownIf);
    // Skips up to 8 letters or underscores, the length of "ovs_bond", then reads a number of at
    // most two characters: "ovs_bond10" gives 10, while "eth" alone fails with the kind already
    // filled in.
    if (sscanf(name, "%*8[a-z_]%2d", &parsed->index) != 1) {
        HA_LOG_ERROR("Failed to get index from %s", name);
        return -1;
    }
    return 0;
}
