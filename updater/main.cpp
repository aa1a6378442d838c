// Entry point of the updater: the command line, the single tasks and the full update.
#include <updt/compat.h>
#include <updt/hook.h>
#include <updt/progress.h>
#include <updt/updater.h>
#include <vlibc/conf.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "execute.h"
#include "road.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace {

constexpr int kOptionErrorProgress = -21;

constexpr const char *kUsage[] = {
    "updater [-h] [[-g][-v vol][-x]] [-d vol] [-a] [-k type]",
    " -g: for group update",
    " -v: specify an avaible volume for upgrade task.",
    " -x: decompress hda1.tgz to VelsUpgrade.tar, default to mv hda1.tgz to VelsUpgrade.tar.gz",
    " -d: specify an upd@ter path and check version of system on disk.",
    " -a: check the recover patch is available or not.",
    " -k: execute pre/post hook",
    " -f: update factory partition.",
    " -b: update bios.",
};

void PrintUsage() {
    VLIBCBuildBannerPrint();
    for (const char *line : kUsage)
        printf("%s\n", line);
    fflush(stdout);
}

// Selected tasks and the flags of the full update.
struct CommandLine {
    updt::RunOptions run;
    bool diskCheck = false;    // -d
    bool recoverCheck = false; // -a
    bool compatCheck = false;  // -p
    bool hookPre = false;      // -k pre
    bool hookPost = false;     // -k post
    char rootMount[32] = "";   // -a
};

// -v and -r name the volume that the payload goes to: only an absolute path says one place for
// every tool. An empty one would put the payload into "/", a relative one into whatever
// directory each tool starts in. The volume must be there already: the road would make a missing
// one on the root file system, where the next boot finds no payload. A path too long for the
// record would be cut to the name of another place.
bool VolumePathUsable(const char *path) {
    struct stat st;
    return path[0] == '/' && strlen(path) < sizeof(gUPDTVolumePath) && stat(path, &st) == 0 &&
           S_ISDIR(st.st_mode);
}

int OptionError() {
    UPDTSetProgress('A', kOptionErrorProgress);
    return updt::kExitOptionError;
}

void DisableNcqForNetworkInstall() {
    if (access(UPDT_PATH_DISABLE_NCQ, F_OK) != 0)
        return;
    int status = updt::ShellStatus(UPDT_PATH_DISABLE_NCQ);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        UPDT_LOG_ERR("Disable NCQ done");
}

// The upgrade machinery or a daemon may start us with SIGCHLD ignored (it survives exec and would
// let the kernel reap every tool before its status is read), with 0, 1 or 2 closed (the first
// files opened would take them and the tools would write into them), or with an open umask
// (everyone could replace what the update writes). Nothing of that is kept.
void MakeOwnStart() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    (void)sigaction(SIGCHLD, &dfl, nullptr);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Not close-on-exec: the tools inherit it as their standard stream.
        int null = open(UPDT_PATH_DEV_NULL, O_RDWR);
        if (null >= 0 && null != fd) {
            (void)dup2(null, fd);
            close(null);
        }
    }
    umask(022);
}

} // namespace

int main(int argc, char *argv[]) {
    MakeOwnStart();
    openlog("updater", LOG_PID, LOG_USER);

    gUPDTEmmcBoot = VLIBCConfSupportGet("support_emmc_boot");
    UPDT_LOG_ERR("Start of the updater...");
    UPDTWriteLog("Start of the update...");
    snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", "/volume1");
    snprintf(gUPDTLanguage, sizeof(gUPDTLanguage), "%s", "enu");

    CommandLine cl;
    // '+': stop at the first word that is not an option, as POSIX getopt does.
    int opt;
    while ((opt = getopt(argc, argv, "+hgxspv:ir:d:a:f:b:k:l:")) != -1) {
        switch (opt) {
        case 'h':
            PrintUsage();
            return updt::kExitSuccess;
        case 'g':
            gUPDTGroupUpdate = 1;
            if (gUPDTEmmcBoot)
                snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", "/tmp");
            break;
        case 'x':
            cl.run.decompress = true;
            break;
        case 's':
            cl.run.successS = true;
            break;
        case 'p':
            snprintf(gUPDTProgramPath, sizeof(gUPDTProgramPath), "%s", argv[0]);
            cl.compatCheck = true;
            break;
        case 'v':
            if (!VolumePathUsable(optarg)) {
                UPDT_LOG_ERR("updater: invalid volume path for -v [%s]", optarg);
                return OptionError();
            }
            snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", optarg);
            break;
        case 'i':
            cl.run.imageBackup = true;
            break;
        case 'r':
            if (!VolumePathUsable(optarg)) {
                UPDT_LOG_ERR("updater: invalid volume path for -r [%s]", optarg);
                return OptionError();
            }
            snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", optarg);
            cl.run.smallUpdate = true;
            break;
        case 'd':
            snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", optarg);
            cl.diskCheck = true;
            break;
        case 'a':
            snprintf(cl.rootMount, sizeof(cl.rootMount), "%s", optarg);
            cl.recoverCheck = true;
            break;
        case 'f':
            // The directory is the word after the program path, whatever getopt took.
            return updt::RunFactoryTask(argc > 2 ? argv[2] : nullptr);
        case 'b':
            return updt::RunBiosTask(argc > 2 ? argv[2] : nullptr);
        case 'k':
            if (strcmp(optarg, "pre") == 0) {
                cl.hookPre = true;
            } else if (strcmp(optarg, "post") == 0) {
                cl.hookPost = true;
            } else {
                UPDT_LOG_ERR("updater: invalid option for -k [pre/post]");
                return OptionError();
            }
            break;
        case 'l':
            if (optarg[0] != '\0')
                snprintf(gUPDTLanguage, sizeof(gUPDTLanguage), "%s", optarg);
            break;
        default:
            UPDT_LOG_ERR("updater: invalid option [%c]", opt);
            return OptionError();
        }
    }

    gUPDTNetworkInstall = access(UPDT_PATH_INITRD, F_OK) != 0;
    if (gUPDTNetworkInstall)
        DisableNcqForNetworkInstall();

    if (cl.diskCheck)
        return updt::RunDiskVersionCheck();
    if (cl.recoverCheck)
        return updt::RunRecoverPatchCheck(cl.rootMount);
    // The pre-check and the hooks belong to an installed system, not to a network install.
    if (!gUPDTNetworkInstall) {
        if (cl.compatCheck)
            return UPDTCheckUpgradeCompat();
        if (cl.hookPre)
            return UPDTHookRunType(UPDT_HOOK_TYPE_PRE);
        if (cl.hookPost)
            return UPDTHookRunType(UPDT_HOOK_TYPE_POST);
    }
    return updt::RunFullUpdate(cl.run, argv[0]);
}
