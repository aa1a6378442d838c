// HAGetClusterStatus, HAIsBinding: the cluster's status from its two configured nodes.
#include <velsha/ha.h>

extern "C" int HAGetClusterStatus(void) {
    if (HAIsRunning() == 0 || HAIsCrmAlive() == 0)
        return 4;
    const int a = HANodeCheck(HA_NODE_HOST0);
    const int b = HANodeCheck(HA_NODE_HOST1);
    if (a == 1 || b == 1)
        return 4;
    if (a == 3 && b == 3)
        return 1;
    if (a == 7 || b == 7)
        return 3;
    if ((a == 3 && b == 2) || (a == 2 && b == 3))
        return 5;
    return 2;
}

extern "C" int HAIsBinding(void) {
    switch (HAGetClusterStatus()) {
    case 1:
    case 2:
        return 1;
    case 5:
        return 0;
    default:
        return -1;
    }
}
