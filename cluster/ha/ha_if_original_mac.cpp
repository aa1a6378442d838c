// HAGetIfOriginalMac: the MAC address an interface had before the cluster took it over.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <vlibc/owners.hpp>

// Yields the MAC address of a cluster interface as text: from the configuration while HA runs, and
// from the kernel's "ovs_eth" device of the same index when HA is stopped or that lookup fails.
#define HA_SOURCE "conf.cc"
#include "velsha_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "velsha_internal.h"

extern "C" int HAGetIfOriginalMac(int index, char *buffer, int size) {
    velsha::PriorityBracket bracket;
    if (buffer == nullptr || size <= 0) {
        HA_LOG_EINVAL();
        return -1;
    }
    memset(buffer, 0, size_t(size));
    if (HAIsRunning()) {
        if (HAConfGet(HA_CONF_HA_MAC, index, buffer, size) == 0)
            return 0;
    } else {
        HA_LOG_INFO("HA is not running");
    }
    // Only the twelve cluster interfaces have an original address.
    if (index < 0 || index >= HA_CONF_INDEX_COUNT) {
        HA_LOG_EINVAL();
        return -1;
    }
    struct ifreq ifr = {};
    snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "ovs_eth%u", unsigned(index));
    // The socket sends nothing; the ioctl merely needs a descriptor to ask the kernel about an
    // interface.
    vlibc::UniqueFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock || ioctl(sock.get(), SIOCGIFHWADDR, &ifr) != 0) {
        HA_LOG_ERROR("Failed to get original mac: %s. %s", ifr.ifr_name, strerror(errno));
        return -1;
    }
    // Unsigned, because a byte such as 0xab in a signed char would be sign-extended and print as
    // ffffffab.
    const auto *mac = reinterpret_cast<const unsigned char *>(ifr.ifr_hwaddr.sa_data);
    // The text has 17 characters, so size must be at least 18 to hold the whole address.
    snprintf(buffer, size_t(size), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
    return 0;
}
