#include "syslog_standin.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vels::sandbox {
namespace {

// Appends every datagram received on the socket as one line.
[[noreturn]] void SyslogLoop(int sock, const std::string &file) {
    int out = open(file.c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0)
        _exit(1);
    std::vector<char> buf(65536 + 1);
    for (;;) {
        ssize_t n = recv(sock, buf.data(), buf.size() - 1, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            _exit(1);
        }
        while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\0'))
            --n;
        buf[n++] = '\n';
        if (write(out, buf.data(), static_cast<size_t>(n)) < 0)
            _exit(1);
    }
}

pid_t Failed(std::string &error, const std::string &what) {
    int saved = errno;
    error = what + ": " + std::strerror(saved);
    errno = saved;
    return -1;
}

} // namespace

pid_t StartSyslogStandin(const std::string &socket_path, const std::string &file,
                         std::string &error) {
    int sock = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return Failed(error, "socket");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socket_path.size() >= sizeof(addr.sun_path)) {
        close(sock);
        errno = ENAMETOOLONG;
        return Failed(error, "bind " + socket_path);
    }
    std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
    if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        pid_t r = Failed(error, "bind " + socket_path);
        close(sock);
        return r;
    }
    chmod(socket_path.c_str(), 0666);
    int touch = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (touch >= 0)
        close(touch);
    pid_t pid = fork();
    if (pid < 0) {
        pid_t r = Failed(error, "fork syslog");
        close(sock);
        return r;
    }
    if (pid == 0)
        SyslogLoop(sock, file);
    close(sock);
    return pid;
}

} // namespace vels::sandbox
