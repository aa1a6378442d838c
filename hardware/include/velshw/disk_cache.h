/* The storage service's per-disk attribute cache under "/run/velsstorage/disks/": one small
 * text file per attribute. Files are trusted only when regular and root-owned, and are opened
 * without following links. */
#ifndef VELSHW_DISK_CACHE_H
#define VELSHW_DISK_CACHE_H

#include <stdio.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Kinds of VELSDiskAttrStrFromCacheGet. */
#define DISK_CACHE_MODEL 0
#define DISK_CACHE_SERIAL 1
#define DISK_CACHE_IS_BUNDLE_SSD 2
#define DISK_CACHE_TYPE 3

/* The attribute file of the disk of szDevPath ("/dev/..."), open for reading; null with
 * 0x0700 for a missing file, 0x0900 for one that cannot be opened or is not trusted. */
FILE *VELSDiskCacheFileOpen(const char *szDevPath, const char *szAttr);
/* 0, or -1. */
int VELSDiskCacheIntGet(const char *szDevPath, const char *szAttr, int *pValue);
int VELSDiskCacheLongGet(const char *szDevPath, const char *szAttr, long long *pValue);
int VELSDiskCacheStrGet(const char *szDevPath, const char *szAttr, char *szValue, int cbValue);
/* 0 with the value, 1 with an empty value when nothing is cached, -1 on failure. */
int VELSDiskAttrStrFromCacheGet(const char *szDevPath, int kind, char *szValue, int cbValue);

VLIBC_END_DECLS

#endif
