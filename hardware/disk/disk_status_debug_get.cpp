// The disk-status debug file: invented results for a disk, by its serial number, while the
// appliance's debug feature is on.
#include <velshw/disk_status.h>
#include <velshw/smart.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/hash.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <cstring>

#include "velshw_disk_internal.h"
#include "velshw_disk_status_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

// The section of the disk's serial from the debug file, read through the descriptor of a
// trusted open so that a planted link or a file of another user is never read. Entries, 0 for
// none, -1 on failure.
int DebugSectionRead(const char *szSerial, VLIBSZHASH **pHash) {
    vlibc::UniqueFile stream(velshw::TrustedFileOpen(VELSHW_PATH_DISK_STATUS_DEBUG));
    if (!stream) {
        if (errno != ENOENT)
            VELSHW_LOG_ERR("%s is not a root-owned regular file, ignored",
                           VELSHW_PATH_DISK_STATUS_DEBUG);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/fd/%d", fileno(stream.get()));
    int n = VLIBCFileGetSection(path, szSerial, pHash);
    if (n < 0 && VLIBCErrGet() == ERR_SECTION_NOT_FOUND)
        return 0;
    return n;
}

} // namespace

extern "C" int VELSDiskStatusDebugGet(const char *szKey, char *szOut, const char *szDevPath) {
    if (szKey == nullptr || szOut == nullptr || szDevPath == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (!VLIBCConfSupportDiskStatusDebug())
        return 0;
    vlibc::SzHashPtr hash(VLIBCHashAlloc(1024));
    if (!hash)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    char firm[32];
    char serial[32];
    if (VELSDiskFirmSerialRead(szDevPath, firm, sizeof(firm), serial, sizeof(serial)) != 0)
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    int n = DebugSectionRead(serial, vlibc::InOut(hash));
    if (n < 0)
        return -1;
    if (n == 0)
        return 0;
    const char *value = VLIBCSzHashGetValue(hash.get(), szKey);
    if (value == nullptr)
        return 0;
    snprintf(szOut, DISK_DEBUG_VALUE_SIZE, "%s", value);
    return 1;
}

extern "C" int VELSDiskStatusDebugSmartInfoGet(const char *szDevPath,
                                               DISK_DEBUG_SMART_INFO **ppHead) {
    if (szDevPath == nullptr || ppHead == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char value[DISK_DEBUG_VALUE_SIZE];
    int rc = VELSDiskStatusDebugGet("smart_info", value, szDevPath);
    if (rc <= 0)
        return rc;
    DISK_DEBUG_SMART_INFO *head = nullptr;
    if (velshw::DebugSmartInfoParse(value, &head) != 0)
        return -1;
    *ppHead = head;
    return 1;
}

extern "C" int VELSDiskStatusDebugSmartTestGet(const char *szDevPath, int *pOut) {
    if (szDevPath == nullptr || pOut == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    *pOut = 0;
    char value[DISK_DEBUG_VALUE_SIZE];
    int rc = VELSDiskStatusDebugGet("smart_test", value, szDevPath);
    if (rc <= 0)
        return rc;
    static const struct {
        const char *word;
        int number;
    } kWords[] = {{"completed", DISK_DEBUG_SMART_TEST_COMPLETED},
                  {"aborted", DISK_DEBUG_SMART_TEST_ABORTED},
                  {"interrupted", DISK_DEBUG_SMART_TEST_INTERRUPTED},
                  {"damage", DISK_DEBUG_SMART_TEST_DAMAGE},
                  {"none", DISK_DEBUG_SMART_TEST_NONE}};
    for (const auto &w : kWords) {
        if (strcmp(value, w.word) == 0) {
            *pOut = w.number;
            return 1;
        }
    }
    return 0;
}

extern "C" int VELSDiskStatusDebugAdvCodeGet(const char *szDevPath, char *szOut, int cbOut) {
    if (szDevPath == nullptr || szOut == nullptr || cbOut <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char value[DISK_DEBUG_VALUE_SIZE];
    int rc = VELSDiskStatusDebugGet("adv_code", value, szDevPath);
    if (rc <= 0)
        return rc;
    snprintf(szOut, static_cast<size_t>(cbOut), "%s", value);
    return 1;
}

namespace {

int DebugIntGet(const char *szKey, const char *szDevPath, int *pOut) {
    if (szDevPath == nullptr || pOut == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char value[DISK_DEBUG_VALUE_SIZE];
    int rc = VELSDiskStatusDebugGet(szKey, value, szDevPath);
    if (rc <= 0)
        return rc;
    return velshw::DebugIntParse(value, pOut) ? 1 : 0;
}

} // namespace

extern "C" int VELSDiskStatusDebugUncGet(const char *szDevPath, int *pOut) {
    return DebugIntGet("unc", szDevPath, pOut);
}

extern "C" int VELSDiskStatusDebugLifeGet(const char *szDevPath, int *pOut) {
    return DebugIntGet("life", szDevPath, pOut);
}

extern "C" int VELSDiskStatusDebugTempGet(const char *szDevPath, int *pOut) {
    return DebugIntGet("temp", szDevPath, pOut);
}
