// HAIsClusterIp: whether an address belongs to the cluster's nodes.
#include <velsha/ha.h>

#include <vlibc/str.h>

#include "velsha_paths.h"

#include <cstdio>
#include <cstring>

namespace {

bool Listed(const char *path, const char *address) {
    FILE *fp = fopen(path, "re");
    if (fp == nullptr)
        return false;
    char line[1024];
    bool found = false;
    while (!found && fgets(line, sizeof(line), fp) != nullptr) {
        if (VLIBCStrTrim(line, nullptr, " \t\r\n") < 0)
            continue;
        found = line[0] != '\0' && strcmp(line, address) == 0;
    }
    fclose(fp);
    return found;
}

} // namespace

extern "C" int HAIsClusterIp(const char *address) {
    if (address == nullptr || HAIsRunning() == 0)
        return 0;
    return Listed(HA_PATH_IP_LOCAL, address) || Listed(HA_PATH_IP_REMOTE, address) ? 1 : 0;
}
