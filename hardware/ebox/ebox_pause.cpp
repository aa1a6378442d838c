// The pauses of the chip protocols, replaceable by tests so that a 7-second power-button hold
// does not hold up a test run.
#include <cerrno>
#include <ctime>

#include "ebox/velshw_ebox_internal.h"

namespace velshw::ebox {

namespace {

void Sleep(unsigned long microseconds) {
    struct timespec left = {static_cast<time_t>(microseconds / 1000000),
                            static_cast<long>(microseconds % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

PauseFn gPause = Sleep;

} // namespace

void SetPause(PauseFn fn) {
    gPause = fn != nullptr ? fn : Sleep;
}

void Pause(unsigned long microseconds) {
    gPause(microseconds);
}

} // namespace velshw::ebox
