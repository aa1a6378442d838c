#include "support/standins.h"

#include "support/files.h"
#include "support/kernel.h"

#include <cstdlib>

#include <unistd.h>

namespace vels::test {

void InstallStandin(const std::string &name, const std::string &dest) {
    RequireSandboxOrThrow("InstallStandin");
    unlink(dest.c_str()); // the system's own tool may be a link (e.g. /sbin/reboot)
    WriteFile(dest, ReadFile(std::string(VELS_SOURCE_DIR) + "/tests/standins/" + name), 0755);
}

std::vector<StandinCall> StandinCalls(const std::string &name) {
    const char *log = std::getenv("VELS_STANDIN_LOG");
    std::vector<StandinCall> calls;
    for (const auto &line : ReadLines(log != nullptr && *log != '\0' ? log : kStandinLog)) {
        StandinCall call;
        size_t start = 0;
        bool first = true;
        for (;;) {
            size_t tab = line.find('\t', start);
            // "reboot", a tab and "-f" give the name "reboot" and one argument. Without a further
            // tab the rest of the line is the last field, and a trailing tab yields an empty
            // argument.
            std::string field = line.substr(start, tab == std::string::npos ? tab : tab - start);
            if (first)
                call.name = field;
            else
                call.args.push_back(field);
            first = false;
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (name.empty() || call.name == name)
            calls.push_back(std::move(call));
    }
    return calls;
}

} // namespace vels::test
