// ebox_gpio_cmd_write, ebox_gpio_info_get, ebox_gpio_info_set: the GPIO command file of a
// chip, through which every chip operation reads and drives the pins.
#include <velshw/ebox_ops.h>

#include <vlibc/file.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ebox/velshw_ebox_internal.h"

#include "velshw_log.h"

extern "C" int ebox_gpio_cmd_write(EBOX_HANDLE *h, unsigned word) {
    if (h == nullptr)
        return 0;
    FILE *file = fopen(h->szGpioPath, "we");
    if (file == nullptr)
        return 0;
    const int written = fprintf(file, "0x%x", word);
    // The word reaches the driver only when the stream is flushed: a command it refuses
    // shows only here.
    const int closed = fclose(file);
    return written > 0 && closed == 0 ? 1 : 0;
}

extern "C" int ebox_gpio_info_get(unsigned pin, EBOX_HANDLE *h, unsigned *value, int lock) {
    if (pin == 0 || value == nullptr || h == nullptr)
        return 0;
    if (lock && h->Wait != nullptr && !h->Wait(h)) {
        VELSHW_LOG_ERR("Wait fail");
        return 0;
    }
    int result = 1;
    if (h->ReadGpio != nullptr)
        result = h->ReadGpio(h, pin, value) ? 1 : 0;
    else
        *value = 0; // a chip that cannot be read reads as all pins clear
    if (lock && h->Signal != nullptr && !h->Signal(h))
        VELSHW_LOG_ERR("Signal fail");
    return result;
}

extern "C" int ebox_gpio_info_set(unsigned /*pin*/, EBOX_HANDLE *h, unsigned word, int lock) {
    if (h == nullptr)
        return 0;
    if (lock && h->Wait != nullptr && !h->Wait(h)) {
        VELSHW_LOG_ERR("Wait fail");
        return 0;
    }
    int result = 1;
    if (h->WriteGpio != nullptr && !h->WriteGpio(h, word)) {
        VELSHW_LOG_ERR("Write GPIO fail");
        result = 0;
    }
    if (lock && h->Signal != nullptr && !h->Signal(h))
        VELSHW_LOG_ERR("Signal fail");
    return result;
}

namespace velshw::ebox {

UnitState StateOf(EBOX_HANDLE *h) {
    if (h->ErrorProcessGet == nullptr)
        return UnitState::Ready;
    int inError = 0;
    if (!h->ErrorProcessGet(h, &inError))
        return UnitState::Failed;
    return inError ? UnitState::InError : UnitState::Ready;
}

bool GpioValueRead(EBOX_HANDLE *h, unsigned *value) {
    char text[32] = {};
    if (VLIBCFileGetKeyValue(h->szGpioPath, "gpio", text, sizeof(text), 0) <= 0)
        return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long parsed = strtoul(text, &end, 16);
    if (end == text || *end != '\0' || errno != 0 || parsed > 0xFFFFFFFFUL)
        return false;
    *value = static_cast<unsigned>(parsed);
    return true;
}

} // namespace velshw::ebox
