// Feature flags whose answer is also remembered across processes by marker files in /tmp.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <vlibc/conf.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/trusted_file.h>

#include "vlibc_log.h"
#include "vlibc_paths.h"

namespace {

// /tmp is writable by everyone: only root's trusted file (not a link, whatever it points to) is
// taken as a marker.
bool MarkerPresent(const char *path) {
    return static_cast<bool>(vlibc::TrustedFileOpen(path));
}

void MarkerCreate(const char *path) {
    vlibc::UniqueFd fd(
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd)
        return;
    // Another process may have made the same marker in the meantime.
    if (errno == EEXIST && MarkerPresent(path))
        return;
    VLIBC_LOG_ERR("Failed to touch '%s'", path);
}

template <typename Test> int MarkedAnswer(const char *yesMarker, const char *noMarker, Test test) {
    if (MarkerPresent(yesMarker))
        return 1;
    if (MarkerPresent(noMarker))
        return 0;
    int answer = test() == 1 ? 1 : 0;
    MarkerCreate(answer ? yesMarker : noMarker);
    return answer;
}

bool g_dualHeadKnown = false;
int g_dualHead = 0;

} // namespace

extern "C" int VLIBCConfSupportDualHead(void) {
    if (!g_dualHeadKnown) {
        g_dualHead = MarkedAnswer(VLIBC_PATH_MARKER_DUALHEAD, VLIBC_PATH_MARKER_NOT_DUALHEAD, [] {
            return VLIBCFileCheckKeyValue(VLIBC_PATH_VELSINFO_CONF, "support_dual_head", "yes");
        });
        g_dualHeadKnown = true;
    }
    return g_dualHead;
}

extern "C" int VLIBCConfSystemdrRunning(void) {
    return MarkedAnswer(
        VLIBC_PATH_MARKER_SYSTEMDR_RUNNING, VLIBC_PATH_MARKER_SYSTEMDR_NOT_RUNNING, [] {
            return VLIBCFileCheckKeyValue(VLIBC_PATH_VELSINFO_RUNTIME_CONF, "runsystemdr", "yes");
        });
}
