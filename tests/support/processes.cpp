#include "support/processes.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace vels::test {

namespace {

// A process may end while it is read (ESRCH): plain calls, never a stream that throws.
std::string ReadStat(const char *pid) {
    std::string path = std::string("/proc/") + pid + "/stat";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

} // namespace

std::vector<ProcessEntry> ProcessTable() {
    std::vector<ProcessEntry> out;
    DIR *d = opendir("/proc");
    if (d == nullptr)
        return out;
    while (dirent *e = readdir(d)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])))
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
        std::string stat = ReadStat(e->d_name);
        auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ProcessEntry p{std::atoi(e->d_name), 0, stat.substr(open + 1, close - open - 1)};
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        rest >> state >> p.ppid;
        out.push_back(p);
    }
    closedir(d);
    return out;
}

} // namespace vels::test
