// The updater as the system's reboot program: UPDTRebootReplace and UPDTRebootRestore swap it in
// and out; run as "reboot" it powers the appliance off and has the board power it on again.
#include <updt/reboot.h>
#include <velshw/system.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc_query.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "execute.h"
#include "updt_log.h"
#include "updt_paths.h"
#include "updt_reboot_internal.h"

namespace updt::reboot {

namespace {

constexpr int kWaitRounds = 5;
constexpr unsigned kAfterKillSeconds = 3;
constexpr int kInitrdIncrement = 2;
constexpr int kBiosIncrement = 1;

bool InitrdMode() {
    return access(UPDT_PATH_INITRD, F_OK) == 0;
}

std::string Backup() {
    char path[4096];
    snprintf(path, sizeof(path), "%s.bak", UPDT_TOOL_REBOOT);
    return path;
}

} // namespace

// The exit status of a shell line of fixed text; -1 when it could not run or was killed.
int Shell(const char *command) {
    int status = updt::ShellStatus(command);
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

namespace {

bool Alive(int pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// The pid file gives only 1..INT_MAX, so no value in it can make kill reach a process group.
void WaitForEventDaemon() {
    int pid = VLIBCProcPidFileRead(UPDT_PATH_SCEMD_PID);
    if (pid <= 0)
        return;
    for (int left = kWaitRounds; left > 0; --left) {
        if (!Alive(pid))
            return;
        UPDT_LOG_ERR("Waiting for scemd terminatation --- %d", left);
        sleep(1);
    }
    // Ended during the last wait: its pid may already be someone else's.
    if (!Alive(pid))
        return;
    UPDT_LOG_ERR("Send SIGKILL to Scemd");
    kill(pid, SIGKILL);
    sleep(kAfterKillSeconds);
}

// 0 and the clock's second, minute and hour; else the failing result.
int BiosClock(VELS_BIOS_TIME *now) {
    vlibc::UniqueFd fd(VELSBiosOpen());
    if (!fd) {
        UPDT_LOG_ERR("Failed to get device.");
        return -1;
    }
    int rc = ioctl(fd.get(), VELS_BIOS_IOCTL_TIME_GET, now);
    if (rc != 0)
        UPDT_LOG_ERR("Failed to get current time.");
    return rc;
}

} // namespace

bool ClockTimeValid(int second, int minute, int hour) {
    return second >= 0 && second <= 59 && minute >= 0 && minute <= 59 && hour >= 0 && hour <= 23;
}

void NextPowerOn(int second, int minute, int hour, int increment, int *nextMinute, int *nextHour) {
    minute += increment + (second > 29 ? 1 : 0);
    if (minute > 59) {
        hour += 1;
        minute -= 60;
    }
    if (hour > 23)
        hour -= 24;
    *nextMinute = minute;
    *nextHour = hour;
}

} // namespace updt::reboot

extern "C" int UPDTRebootPrepare(void) {
    namespace rb = updt::reboot;
    rb::WaitForEventDaemon();
    int second, minute, hour, increment;
    if (rb::InitrdMode()) {
        tzset(); // localtime_r need not read the zone itself
        time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        second = local.tm_sec;
        minute = local.tm_min;
        hour = local.tm_hour;
        increment = rb::kInitrdIncrement;
    } else {
        VELS_BIOS_TIME now{};
        int rc = rb::BiosClock(&now);
        if (rc != 0)
            return rc;
        second = now.second;
        minute = now.minute;
        hour = now.hour;
        increment = rb::kBiosIncrement;
    }
    // A clock that names no time of day gives no power-on time: wrapping its fields would make
    // one up.
    int nextMinute = 0, nextHour = 0;
    const bool valid = rb::ClockTimeValid(second, minute, hour);
    if (valid)
        rb::NextPowerOn(second, minute, hour, increment, &nextMinute, &nextHour);
    VELS_POWER_SCHEDULE request{};
    request.count = 1;
    request.enabled = 1;
    request.entries[0] = {static_cast<uint8_t>(nextMinute), static_cast<uint8_t>(nextHour), 0x7F};
    if (!valid || VELSAutoPowerOnSet(&request) != 0) {
        UPDT_LOG_ERR("Failed to set next power-on. please do it manually.");
        return -1;
    }
    return 0;
}

extern "C" int UPDTRebootReplace(void) {
    namespace rb = updt::reboot;
    const std::string backup = rb::Backup();
    if (rename(UPDT_TOOL_REBOOT, backup.c_str()) != 0) {
        UPDT_LOG_ERR("failed to backup reboot binary.");
        return -1;
    }
    char command[4096];
    if (rb::InitrdMode()) {
        if (unlink(UPDT_TOOL_POWEROFF) != 0) {
            UPDT_LOG_ERR("failed to remove original poweroff.");
            return -1;
        }
        if (unlink(UPDT_TOOL_HALT) != 0) {
            UPDT_LOG_ERR("failed to remove original halt.");
            return -1;
        }
        snprintf(command, sizeof(command), UPDT_TOOL_CP " -af %s.bak %s", UPDT_TOOL_REBOOT,
                 UPDT_TOOL_POWEROFF);
        if (int rc = rb::Shell(command); rc != 0) {
            UPDT_LOG_ERR("failed to create new poweroff.");
            return rc;
        }
        snprintf(command, sizeof(command), UPDT_TOOL_CP " -af %s.bak %s", UPDT_TOOL_REBOOT,
                 UPDT_TOOL_HALT);
        if (int rc = rb::Shell(command); rc != 0) {
            UPDT_LOG_ERR("failed to create new halt.");
            return rc;
        }
    }
    snprintf(command, sizeof(command), UPDT_TOOL_CP " -af updater %s", UPDT_TOOL_REBOOT);
    if (int rc = rb::Shell(command); rc != 0) {
        UPDT_LOG_ERR("failed to create new reboot.");
        return rc;
    }
    return 0;
}

extern "C" int UPDTRebootRestore(void) {
    namespace rb = updt::reboot;
    const std::string backup = rb::Backup();
    if (access(backup.c_str(), F_OK) != 0) {
        UPDT_LOG_ERR("backup file does not exist.");
        return -1;
    }
    if (unlink(UPDT_TOOL_REBOOT) != 0) {
        UPDT_LOG_ERR("failed to remove replaced reboot.");
        return -1;
    }
    if (rename(backup.c_str(), UPDT_TOOL_REBOOT) != 0) {
        UPDT_LOG_ERR("failed to restore reboot binary.");
        return -1;
    }
    if (!rb::InitrdMode())
        return 0;
    if (unlink(UPDT_TOOL_POWEROFF) != 0) {
        UPDT_LOG_ERR("failed to remove replaced poweroff.");
        return -1;
    }
    if (unlink(UPDT_TOOL_HALT) != 0) {
        UPDT_LOG_ERR("failed to remove replaced halt.");
        return -1;
    }
    char command[4096];
    snprintf(command, sizeof(command), UPDT_TOOL_LN " -s %s %s", UPDT_TOOL_REBOOT,
             UPDT_TOOL_POWEROFF);
    if (int rc = rb::Shell(command); rc != 0) {
        UPDT_LOG_ERR("failed to restore poweroff.");
        return rc;
    }
    snprintf(command, sizeof(command), UPDT_TOOL_LN " -s %s %s", UPDT_TOOL_REBOOT, UPDT_TOOL_HALT);
    if (int rc = rb::Shell(command); rc != 0) {
        UPDT_LOG_ERR("failed to restore halt.");
        return rc;
    }
    return 0;
}

extern "C" int UPDTRebootMain(const char *path) {
    if (path == nullptr) {
        UPDT_LOG_ERR("Invalid parameter.");
        return -1;
    }
    const char *slash = strrchr(path, '/');
    const char *name = slash != nullptr ? slash + 1 : path;
    if (strcmp(name, "reboot") != 0)
        return 1;
    if (int rc = UPDTRebootPrepare(); rc != 0)
        return rc;
    // The power-on is programmed; what the power-off itself answers is not this program's to
    // report.
    (void)updt::reboot::Shell(UPDT_TOOL_POWEROFF);
    return 0;
}
