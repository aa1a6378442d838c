// vels-syslogd: the syslog stand-in as a program of its own, for the appliance VM.
//
//   vels-syslogd [SOCKET [FILE]]    (default /dev/log and /var/log/sandbox-syslog)
//
// Starts the stand-in in the background and exits 0 once the socket is bound, so that whatever
// runs next can log at once.
#include "syslog_standin.h"

#include <cstdio>

int main(int argc, char **argv) {
    std::string socket_path = argc > 1 ? argv[1] : vels::sandbox::kSyslogSocket;
    std::string file = argc > 2 ? argv[2] : vels::sandbox::kSyslogFile;
    std::string error;
    if (vels::sandbox::StartSyslogStandin(socket_path, file, error) < 0) {
        std::fprintf(stderr, "vels-syslogd: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
