/* Drive state tests, SCT support, and the disk-status debug file with which a tester makes the
 * library report invented SMART results for a disk. */
#ifndef VELSHW_DISK_STATUS_H
#define VELSHW_DISK_STATUS_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Values of the "smart_test" key. */
#define DISK_DEBUG_SMART_TEST_COMPLETED 1
#define DISK_DEBUG_SMART_TEST_ABORTED 2
#define DISK_DEBUG_SMART_TEST_INTERRUPTED 3
#define DISK_DEBUG_SMART_TEST_DAMAGE 4
#define DISK_DEBUG_SMART_TEST_NONE 6

/* The size of a debug value. */
#define DISK_DEBUG_VALUE_SIZE 128

/* One item "#a, b, c, d" of "smart_info". */
typedef struct _tag_DISK_DEBUG_SMART_INFO {
    char *szField[4];
    struct _tag_DISK_DEBUG_SMART_INFO *pNext;
} DISK_DEBUG_SMART_INFO;

/* 1 with the value in szOut (128 bytes); 0 when off, no section or no key; -1 on failure. */
int VELSDiskStatusDebugGet(const char *szKey, char *szOut, const char *szDevPath);
/* 1 with the list in *ppHead (possibly empty); 0 when no value; -1. */
int VELSDiskStatusDebugSmartInfoGet(const char *szDevPath, DISK_DEBUG_SMART_INFO **ppHead);
void VELSDiskStatusDebugSmartInfoFree(DISK_DEBUG_SMART_INFO *pHead);
/* 1 with the number; 0 when absent or not one of the words (out 0); -1. */
int VELSDiskStatusDebugSmartTestGet(const char *szDevPath, int *pOut);
int VELSDiskStatusDebugAdvCodeGet(const char *szDevPath, char *szOut, int cbOut);
/* 1 with the decimal value; 0 when absent or not a number in range; -1. */
int VELSDiskStatusDebugUncGet(const char *szDevPath, int *pOut);
int VELSDiskStatusDebugLifeGet(const char *szDevPath, int *pOut);
int VELSDiskStatusDebugTempGet(const char *szDevPath, int *pOut);

/* Non-zero when the disk-action database switches SCT off for the disk. */
int VELSDiskSctCmdOff(const char *szDevPath);
/* 1 when the disk supports SCT commands (asked of the disk), else 0. */
int VELSDiskSctCmdSupportProbe(const char *szDevPath);
/* The storage service's cached answer, or 0. */
int VELSDiskSctCmdSupportGet(const char *szDevPath);
/* 1 when a physical disk under the device is running, else 0. */
int VELSDiskIsRunning(const char *szDevName);
/* 1 for a SATA disk, else 0. */
int VELSDiskIsSataDisk(const char *szDevPath);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <memory>
namespace velshw {
struct DiskDebugSmartInfoFree {
    void operator()(DISK_DEBUG_SMART_INFO *p) const { VELSDiskStatusDebugSmartInfoFree(p); }
};
using DiskDebugSmartInfoPtr = std::unique_ptr<DISK_DEBUG_SMART_INFO, DiskDebugSmartInfoFree>;
} // namespace velshw
#endif

#endif
