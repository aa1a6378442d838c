// UPDTBiosVersionGet and UPDTBiosUpdate: the BIOS flashed with the update's own flash tool on
// the models that ship a BIOS image.
#include <updt/boot_loader.h>
#include <velshw/system.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "updt_boot_files.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace {

constexpr const char *kBiosImage = "bios.ROM";
constexpr const char *kPlatformIni = "platform.ini";
constexpr const char *kFlashTool = "H2OFFT-Lx64";
constexpr const char *kModule = "phy_alloc_0803_x64.ko";
constexpr const char *kPrebuiltModule = "phy_alloc_0803_x64_3_10_35.ko";
constexpr const char *kModuleName = "phy_alloc";
constexpr const char *kPrebuiltKernel = "3.10.35";
constexpr const char *kModelPrebuilt = "QN793+";
constexpr const char *kModelVersionGate = "QN481+";
// Both ends count: on the gated model versions 1 to 15 skip the flash, while 16 goes on to it.
constexpr int kVersionGateLow = 1;
constexpr int kVersionGateHigh = 15;
// Exit statuses of the flash tool that count as success; the caller gets 0 for either and cannot
// tell them apart.
constexpr int kFlashOk = 0;
constexpr int kFlashOkReboot = 4;

using updt::Exists;

bool MakeNode(const char *path, unsigned major, unsigned minor) {
    // A node that is already there is accepted, so a repeated run does not fail here.
    if (mknod(path, S_IFCHR | 0640, makedev(major, minor)) == 0 || errno == EEXIST)
        return true;
    UPDT_LOG_ERR("fail to mknod %s, errno=%d", path, errno);
    return false;
}

// Steps 2 to 7: everything between the skip test and unloading the module.
int Flash() {
    char model[32];
    if (VELSHwVersionGet(model, sizeof(model)) != 0) {
        UPDT_LOG_ERR("Failed to get model");
        return -1;
    }
    struct utsname uts;
    if (uname(&uts) != 0) {
        UPDT_LOG_ERR("fail to get architecture type");
        return -1;
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        cwd[0] = '\0';
    char module[4096];
    snprintf(module, sizeof(module), UPDT_PATH_MODULES_DIR "/%s", kModule);
    // The prebuilt module is copied in only when all three hold: none is installed, the running
    // release contains 3.10.35, and the model matches exactly. Otherwise a missing module is
    // caught by the file check further down.
    if (!Exists(module) && strstr(uts.release, kPrebuiltKernel) != nullptr &&
        strcmp(model, kModelPrebuilt) == 0) {
        UPDT_LOG_ERR("Can't find correct driver, insert prebuilt phy_alloc");
        // Room for the longest working directory (4095 characters), the slash, the 29-character
        // module name and the terminator: 4126 bytes of 4160.
        char prebuilt[4096 + 64];
        snprintf(prebuilt, sizeof(prebuilt), "%s/%s", cwd, kPrebuiltModule);
        if (VLIBCExecl(UPDT_TOOL_CP, PROC_FORK_STD, prebuilt, module,
                       static_cast<const char *>(nullptr)) != 0) {
            UPDT_LOG_ERR("driver \"%s\" module copy fail", prebuilt);
            return -1;
        }
    }
    if (strcmp(model, kModelVersionGate) == 0) {
        // An unreadable version comes back as -1, which lies outside the range, so the flash goes
        // ahead.
        int version = UPDTBiosVersionGet();
        if (version >= kVersionGateLow && version <= kVersionGateHigh) {
            UPDT_LOG_ERR("bios upgrade not require\n");
            return 0;
        }
    }
    // Checked before any node is made or module loaded, so an incomplete update leaves the BIOS
    // untouched. The image itself was tested by UPDTBiosUpdate.
    if (!Exists(kPlatformIni) || !Exists(kFlashTool) || !Exists(module)) {
        UPDT_LOG_ERR("Bios upgrade needed file not exist, skip BIOS updating");
        return -1;
    }
    // Both nodes must exist before the flash tool starts; when the first fails, the second is not
    // tried.
    if (!MakeNode(UPDT_PATH_DEV_MEM, 1, 1) || !MakeNode(UPDT_PATH_DEV_PHY_ALLOC, 231, 0))
        return -1;
    // insmod also fails when the module is already loaded. The caller unloads it after every
    // outcome, so a later attempt can start without it.
    if (VLIBCExecl(UPDT_TOOL_INSMOD, PROC_FORK_STD, module, static_cast<const char *>(nullptr)) !=
        0) {
        UPDT_LOG_ERR("insert module failed!");
        return -1;
    }
    // The update's own tool, run through the shell from the update directory as it expects.
    char command[4096];
    // Gives "./H2OFFT-Lx64 bios.ROM -BIOS -ALL -N". It is built from constants alone, so nothing
    // needs quoting for the shell.
    snprintf(command, sizeof(command), "./%s %s -BIOS -ALL -N", kFlashTool, kBiosImage);
    int status = VLIBCExecl(UPDT_TOOL_SH, PROC_FORK_STD_NO_CHDIR, "-c", command,
                            static_cast<const char *>(nullptr));
    if (status == kFlashOk || status == kFlashOkReboot)
        return 0;
    VLIBC_ERR_SET(ERR_EXEC_FAILED);
    UPDT_LOG_ERR("%s failed! %d", command, status);
    return -1;
}

} // namespace

extern "C" int UPDTBiosVersionGet(void) {
    vlibc::UniqueFd fd(open(UPDT_PATH_BIOS_VERSION, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        UPDT_LOG_ERR("no BIOS version file\n");
        return -1;
    }
    char text[16] = {};
    ssize_t n = read(fd.get(), text, 15);
    fd.reset();
    // A failed read is passed on as length 0, which the parser refuses with -1.
    return updt::BiosVersionParse(text, n < 0 ? 0 : static_cast<size_t>(n));
}

int updt::BiosVersionParse(const char *text, size_t n) {
    // The number begins at the fourth character.
    if (n < 4) {
        UPDT_LOG_ERR("can't read BIOS version\n");
        return -1;
    }
    // The zeroed copy ends the text for atoi, so the caller's buffer needs no terminator; at most
    // 15 characters are used.
    char copy[16] = {};
    memcpy(copy, text, n < 15 ? n : 15);
    // "ABC12" gives 12. Text without digits from the fourth character on gives 0, which is
    // returned as a version and not as an error.
    int version = atoi(copy + 3);
    // 100 is still accepted; 101 is refused.
    if (version > 100) {
        UPDT_LOG_ERR("BIOS version wrong\n");
        return -1;
    }
    return version;
}

extern "C" int UPDTBiosUpdate(void) {
    // Stays 0 when no image is shipped, so models without one do not fail the update.
    int result = 0;
    if (!Exists(kBiosImage))
        UPDT_LOG_ERR("No image provided, skip BIOS updating. System updating sequence "
                     "continue...\n");
    else
        result = Flash();
    // The module may not be loaded; unloading it is tidying only.
    (void)VLIBCExecl(UPDT_TOOL_RMMOD, PROC_FORK_STD, kModuleName,
                     static_cast<const char *>(nullptr));
    return result;
}
