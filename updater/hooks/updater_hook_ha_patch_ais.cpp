// Pre-update hooks on the active node of an HA pair: the peer's message handler script learns
// the messages of the update (checking the patch, starting the passive side's upgrade), then is
// sent to the peer.
#include <updt/hook.h>
#include <velsha/ha.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>
#include <vlibc/trusted_file.h>

#include "updt_hook_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace updt::hook {

const HaLayout kHaNew = {UPDT_TOOL_HA_NEW, UPDT_PATH_HA_AIS_NEW, UPDT_OPT_HA_RSYNC_PW_NEW};
const HaLayout kHaOld = {UPDT_TOOL_HA_OLD, UPDT_PATH_HA_AIS_OLD, UPDT_OPT_HA_RSYNC_PW_OLD};

bool HaNewLayout() {
    struct stat st;
    return stat(UPDT_PATH_HA_INFO, &st) == 0;
}

namespace {

// One word the HA tool prints for option; empty when it prints none.
std::string ToolWord(const char *tool, const char *option, bool *ran) {
    vlibc::UniquePipe p(VLIBCProcPopenl(tool, "r", option, nullptr));
    *ran = p != nullptr;
    char word[1024] = {};
    if (!p || fscanf(p.get(), "%1023s", word) != 1)
        return "";
    return word;
}

// The first line the HA tool prints for option, without its line end.
std::string ToolLine(const char *tool, const char *option) {
    vlibc::UniquePipe p(VLIBCProcPopenl(tool, "r", option, nullptr));
    char line[1024] = {};
    if (!p || VLIBCProcFgets(line, sizeof line, p.get()) == nullptr)
        return "";
    // The address goes into rsync's destination, where a line end would name another host.
    line[strcspn(line, "\r\n")] = '\0';
    return line;
}

// The working copy's directory: root's, and writable by nobody else, so that no one else can put
// a link in the copy's place or swap the copy between the edit and rsync. A link in the
// directory's own place is not followed.
bool WorkDirTrusted() {
    const std::string work = UPDT_PATH_HA_AIS_WORK;
    return VLIBCDirIsTrusted(work.substr(0, work.rfind('/')).c_str()) == 1;
}

// The package's handler script copied to a fresh working copy: whatever was at the copy's name
// goes first, so the copy is written through no link.
bool MakeWorkCopy(const HaLayout &layout) {
    if (!WorkDirTrusted() || (unlink(UPDT_PATH_HA_AIS_WORK) != 0 && errno != ENOENT) ||
        VLIBCExecl(UPDT_TOOL_CP, PROC_FORK_STD, "-f", layout.ais, UPDT_PATH_HA_AIS_WORK, nullptr) !=
            0) {
        UPDT_LOG_ERR("Failed to recover file: %s", UPDT_PATH_HA_AIS_WORK);
        return false;
    }
    return true;
}

// How often text stands in the working copy; -1 when the copy cannot be read.
long CountInWorkCopy(const std::string &text) {
    vlibc::UniqueFd fd(open(UPDT_PATH_HA_AIS_WORK, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return -1;
    std::string content;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        content.append(buf, static_cast<size_t>(n));
    }
    long count = 0;
    for (size_t at = content.find(text); at != std::string::npos;
         at = content.find(text, at + text.size()))
        ++count;
    return count;
}

// One insertion into the working copy. A pattern that matches no line inserts nothing and sed
// still succeeds: the peer would get a script without the branch and never answer, so the
// branch must be there once more than before.
int SedInto(const std::string &script, const char *branch) {
    const std::string inserted = std::string(branch) + "\n";
    const long before = CountInWorkCopy(inserted);
    if (before < 0 ||
        VLIBCExecl(UPDT_TOOL_SED, PROC_FORK_STD, "-i", script.c_str(), UPDT_PATH_HA_AIS_WORK,
                   nullptr) != 0 ||
        CountInWorkCopy(inserted) <= before) {
        UPDT_LOG_ERR("Failed to sed file: %s", UPDT_PATH_HA_AIS_WORK);
        return -1;
    }
    return 0;
}

int ToPeer(const HaLayout &layout, const std::string &drbdIp) {
    char dest[1024];
    snprintf(dest, sizeof dest, UPDT_FMT_HA_RSYNC_DEST, drbdIp.c_str());
    if (VLIBCExecl(UPDT_TOOL_RSYNC, PROC_FORK_STD, "--port=874", "-ltsRcp", layout.rsyncPw,
                   UPDT_PATH_HA_AIS_WORK, dest, nullptr) != 0) {
        UPDT_LOG_ERR("Failed to sync the updated handle ais file to remote");
        return -1;
    }
    return 0;
}

bool ActivePair() {
    return HAIsRunning() == 1 && HAIsRoleActive() == 1;
}

} // namespace

int PatchAisOnPeer(const HaLayout &layout, bool legacy) {
    bool ran = false;
    const std::string status = ToolWord(layout.tool, "--status", &ran);
    if (!ran || status.empty()) {
        UPDT_LOG_ERR("Failed to get HA status");
        return -1;
    }
    if (status != "healthy") {
        UPDT_LOG_ERR("HA is not healthy(%s), skip run pre hook", status.c_str());
        return 0;
    }
    const std::string remote = ToolWord(layout.tool, "--remote-name", &ran);
    if (remote.empty()) {
        UPDT_LOG_ERR("Failed to get remote host name");
        return -1;
    }
    const std::string drbdIp = ToolLine(layout.tool, "--remote-drbdip");
    if (drbdIp.empty()) {
        UPDT_LOG_ERR("Failed to get remote drbd ip");
        return -1;
    }
    if (!MakeWorkCopy(layout))
        return -1;
    if (legacy) {
        if (SedInto(SedUpdtPre(), BranchUpdtPre()) != 0 || ToPeer(layout, drbdIp) != 0)
            return -1;
        const std::string node = "--node=" + remote;
        if (VLIBCExecl(UPDT_TOOL_CRM_NODE_LEGACY, PROC_FORK_STD, node.c_str(), "--mesg=UPDT_PRE",
                       nullptr) != 0) {
            UPDT_LOG_ERR("Failed to send ais to remote");
            return -1;
        }
        return 0;
    }
    if (VLIBCExecl(layout.tool, PROC_FORK_STD, "--send-webapi-to-remote", "VELS.Core.Upgrade",
                   "status", "1", nullptr) != 0)
        UPDT_LOG_ERR("Failed to send remote webapi, continue");
    if (SedInto(SedCheckPatch(), BranchCheckPatch()) != 0 ||
        SedInto(SedStartPassive(), BranchStartPassive()) != 0)
        return -1;
    return ToPeer(layout, drbdIp);
}

} // namespace updt::hook

extern "C" int UPDTHookHAPatchAis(void) {
    if (!updt::hook::ActivePair() || !updt::hook::HaNewLayout())
        return 0;
    return updt::hook::PatchAisOnPeer(updt::hook::kHaNew, false);
}

extern "C" int UPDTHookHAPatchAisLegacy(void) {
    if (!updt::hook::ActivePair() || updt::hook::HaNewLayout())
        return 0;
    return updt::hook::PatchAisOnPeer(updt::hook::kHaOld, true);
}
