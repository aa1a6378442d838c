// HANodeCheck, HANodeStatusGet: the state of one cluster node from the node-status file.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

// Turns the node-status file and the configured host names into one state code per node.
// HANodeCheck first settles the case of a cluster that is down, then maps the node type to a host
// name and ranks the bits HANodeStatusGet finds for it. The status file is read again on each
// lookup, so no state is kept between calls.
#define HA_SOURCE "node.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vlibc/owners.hpp>

namespace {

struct Word {
    const char *text;
    int bit;
};
constexpr Word kWords[] = {
    {"UNCLEAN", HA_NODE_ST_UNCLEAN}, {"ONLINE", HA_NODE_ST_ONLINE}, {"OFFLINE", HA_NODE_ST_OFFLINE},
    {"STANDBY", HA_NODE_ST_STANDBY}, {"ONFAIL", HA_NODE_ST_ONFAIL}, {"PENDING", HA_NODE_ST_PENDING},
};

// Matches upper-case words anywhere in the text. No word of the table is part of another, so
// "OFFLINE" does not also set the ONLINE bit.
int StatusBits(std::string_view text) {
    int bits = 0;
    for (const Word &w : kWords)
        if (text.find(w.text) != text.npos)
            bits |= w.bit;
    return bits;
}

std::map<std::string, int> ReadNodeStatus() {
    std::map<std::string, int> nodes;
    vlibc::UniqueFile fp(fopen(HA_PATH_NODE_STATUS, "re"));
    if (!fp) {
        HA_LOG_ERROR("Failed to open " HA_PATH_NODE_STATUS ": %m");
        return nodes;
    }
    vlibc::FreePtr<char> line;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(vlibc::InOut(line), &cap, fp.get())) >= 0) {
        const std::string_view l(line.get(), size_t(n));
        const size_t colon = l.find(':');
        if (colon == l.npos)
            continue;
        // The name is everything before the first colon, spaces included; of two lines with the
        // same name, the later one counts.
        nodes[std::string(l.substr(0, colon))] = StatusBits(l.substr(colon + 1));
    }
    return nodes;
}

} // namespace

extern "C" int HANodeStatusGet(const char *hostName) {
    // An exception must not escape into C callers, so running out of memory ends as 0, just like
    // an unknown node.
    try {
        const std::map<std::string, int> nodes = ReadNodeStatus();
        if (hostName == nullptr) {
            HA_LOG_EINVAL();
            return 0;
        }
        const auto it = nodes.find(hostName);
        return it == nodes.end() ? 0 : it->second;
    } catch (const std::exception &) {
        HA_LOG_ERRNO_TEXT(ENOMEM);
        return 0;
    }
}

extern "C" int HANodeCheck(int nodeType) {
    if (nodeType == HA_NODE_NONE)
        return 0;
    if (HAIsRunning() == 0 || HAIsCrmAlive() == 0)
        return nodeType == HA_NODE_LOCAL || nodeType == HA_NODE_HOST0 ? 1 : 2;
    char local[64] = "";
    if (HAGetLocalHostname(local) <= 0) {
        HA_LOG_ERROR("Failed to get host name");
        local[0] = '\0';
    }
    char host0[64] = "";
    char host1[64] = "";
    if (HAConfGet(HA_CONF_HOST0, 0, host0, sizeof(host0)) != 0)
        host0[0] = '\0';
    if (HAConfGet(HA_CONF_HOST1, 0, host1, sizeof(host1)) != 0)
        host1[0] = '\0';
    const char *name = nullptr;
    switch (nodeType) {
    case HA_NODE_LOCAL:
        // With host0 "a", host1 "b" and local "b", the local node is host1 and the remote one
        // host0. A local name that matches neither leaves null, which ends as 0.
        name = strcmp(host0, local) == 0 ? host0 : strcmp(host1, local) == 0 ? host1 : nullptr;
        break;
    case HA_NODE_REMOTE:
        name = strcmp(host0, local) == 0 ? host1 : strcmp(host1, local) == 0 ? host0 : nullptr;
        break;
    case HA_NODE_HOST0:
        name = host0;
        break;
    case HA_NODE_HOST1:
        name = host1;
        break;
    default:
        return 0;
    }
    if (name == nullptr) {
        HA_LOG_INFO("Failed to check node %d", nodeType);
        return 0;
    }
    if (name[0] == '\0')
        return 2;
    const int bits = HANodeStatusGet(name);
    HA_LOG_INFO("node:%d. crmst:0x%x", nodeType, bits);
    // The order of these tests ranks the bits: ONFAIL wins even beside ONLINE, so 0x24 gives 7.
    if (bits & HA_NODE_ST_ONFAIL)
        return 7;
    // UNCLEAN is masked out, so 0x0a gives 6 just like 0x08, while 0x48, OFFLINE with PENDING,
    // falls through to 5.
    if ((bits & ~HA_NODE_ST_UNCLEAN) == HA_NODE_ST_OFFLINE)
        return 6;
    if (bits & HA_NODE_ST_OFFLINE)
        return 5;
    if (bits & HA_NODE_ST_ONLINE)
        return bits == HA_NODE_ST_ONLINE ? 3 : 4;
    return 0;
}
