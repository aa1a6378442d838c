// The serial a unit goes by: a unit of a high-availability pair takes the pair's serial, a
// dual-head unit has none of its own.
#include <velsha/ha.h>
#include <vlibc/conf.h>
#include <vlibc/serial.h>

namespace {

int UnitSerial(int custom, char *buffer, int size) {
    if (HAIsRunning() > 0)
        return HAGetSN(custom, buffer, size);
    if (VLIBCConfSupportDualHead() > 0)
        return -1;
    return VLIBKxInfoGetSerialNumber(buffer, size,
                                     custom ? SERIAL_SOURCE_CUSTOM : SERIAL_SOURCE_FACTORY);
}

} // namespace

extern "C" int VLIBSerialNumberGet(char *buffer, int size) {
    return UnitSerial(0, buffer, size);
}

extern "C" int VLIBCustomSerialNumberGet(char *buffer, int size) {
    return UnitSerial(1, buffer, size);
}
