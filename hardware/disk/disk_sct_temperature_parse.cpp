// The current temperature in the hex dump of the SCT status log.
#include <cstdio>

#include "velshw_disk_temperature_internal.h"

namespace velshw {

int SctTemperatureParse(FILE *dump) {
    char line[256];
    while (fgets(line, sizeof(line), dump) != nullptr) {
        unsigned offset = 0;
        if (sscanf(line, "%x", &offset) != 1 || offset <= 0xB8)
            continue;
        unsigned value = 0;
        if (sscanf(line, "%*x%*x%*x%*x%*x%*x%*x%*x%*x%x", &value) != 1)
            return -1;
        return value > 0xFF ? -1 : static_cast<int>(value);
    }
    return -1;
}

} // namespace velshw
