// Terminal settings of a serial line: 9600 baud, 8N1, raw.
#include <termios.h>

#include <vlibc/conf.h>

extern "C" int VLIBCSerialLineSetup(int fd) {
    if (fd < 0)
        return -1;
    struct termios tio {};
    if (tcgetattr(fd, &tio) != 0)
        tio = termios{};
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_lflag = 0;
    tcsetattr(fd, TCSANOW, &tio);
    return 0;
}
