// VELSHwExternalControl: one hardware control command, to the board's micro-controller on the
// second serial port where the unit has one, else to the BIOS driver.
#include <velshw/system.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc_query.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "velshw_log.h"
#include "velshw_paths.h"
#include "velshw_system_internal.h"

namespace velshw::system {

namespace {

struct UartEntry {
    int command;
    UartCommand sent;
};

using namespace std::string_view_literals;

constexpr UartEntry kUartTable[] = {
    {0x4002, {"4"sv, 0}},    {0x4003, {"5"sv, 0}},    {0x5100, {"B"sv, 0}},
    {0x5101, {"\x40"sv, 0}}, {0x5102, {"A"sv, 0}},    {0x5200, {"8"sv, 0}},
    {0x5201, {":"sv, 0}},    {0x5202, {";"sv, 0}},    {0x5203, {"7"sv, 0}},
    {0x5204, {"9"sv, 0}},    {0x5205, {"LA1"sv, 0}},  {0x5206, {"LA2"sv, 0}},
    {0x5207, {"LA3"sv, 0}},  {0x5301, {"3"sv, 1200}}, {0x5302, {"2"sv, 600}},
    {0x5400, {"1"sv, 0}},    {0x5500, {"q"sv, 0}},    {0x5600, {"p"sv, 0}},
    {0x5700, {"s"sv, 0}},    {0x5701, {"r"sv, 0}},    {0x5800, {"u"sv, 0}},
    {0x5801, {"t"sv, 0}},
};

int SendToUart(int command) {
    UartCommand sent = UartCommandFor(command);
    vlibc::UniqueFd fd(open(VELSHW_DEV_UART2, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        int err = errno;
        VELSHW_LOG_ERR("open uart2 error, error=(%d)%s", err, strerror(err));
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    if (VLIBCSerialLineSetup(fd.get()) != 0)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    if (sent.pauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sent.pauseMs));
    if (VLIBCProcWrite(fd.get(), sent.bytes.data(), sent.bytes.size()) <= 0) {
        int err = errno;
        VELSHW_LOG_ERR("write to uart2 error, error=(%d)%s", err, strerror(err));
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    }
    return 0;
}

int SendToBios(int command, long long length, const char *data) {
    VELS_HW_CONTROL control{};
    control.command = command;
    control.length = length;
    if (data != nullptr)
        memcpy(control.data, data,
               static_cast<size_t>(std::min<long long>(length, sizeof(control.data) - 1)));
    vlibc::UniqueFd fd(VELSBiosOpen());
    if (!fd)
        return -1;
    if (ioctl(fd.get(), VELS_BIOS_IOCTL_HW_CONTROL, &control) != 0)
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    return 0;
}

} // namespace

UartCommand UartCommandFor(int command) {
    for (const UartEntry &e : kUartTable) {
        if (e.command == command)
            return e.sent;
    }
    switch ((command >> 8) & 0xFF) {
    case 0x08:
    case 0x10:
        return {"8"sv, 0};
    case 0x09:
    case 0x11:
        return {";"sv, 0};
    default:
        return {"\0"sv, 0};
    }
}

bool ControlTypeValid(int type) {
    return (type >= 1 && type <= 8) || (type >= 101 && type <= 104);
}

} // namespace velshw::system

extern "C" int VELSHwExternalControl(int command, long long length, const char *data, int type) {
    namespace sys = velshw::system;
    if (access(VELSHW_PATH_HWCTL_DEBUG, F_OK) == 0)
        VELSHW_LOG_ERR("CheckControlType, type=%d", type);
    if (!sys::ControlTypeValid(type)) {
        VELSHW_LOG_ERR("CheckControlType failed, type=%d", type);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    // A negative length is no command at all: refused rather than reported as sent.
    if ((length != 0 && data == nullptr) || length < 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (VLIBCConfSupportUart2())
        return sys::SendToUart(command);
    return sys::SendToBios(command, length, data);
}
