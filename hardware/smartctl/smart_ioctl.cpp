// The one system call of the drive command interfaces.
#include <sys/ioctl.h>

#include "velshw_smart_internal.h"

namespace velshw::smart {

int DeviceIoctl(int fd, unsigned long request, void *arg) {
    return ioctl(fd, request, arg);
}

} // namespace velshw::smart
