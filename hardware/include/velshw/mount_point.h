/* Mount points in places other users can write to ("/tmp/bootmnt"), made safe before a mount. */
#ifndef VELSHW_MOUNT_POINT_H
#define VELSHW_MOUNT_POINT_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Makes path a real directory owned by root, the only kind of mount point no other user can
 * replace or re-point (in a sticky directory such as /tmp). Anything else found there is put out
 * of the way without following it (a link or a file removed, another user's directory renamed
 * beside it, its contents untouched) and the directory made anew; missing parent directories are
 * made. Something mounted there that is not a root directory fails. 0, or -1 with the error
 * set. */
int VELSMountPointPrepare(const char *path);

/* 1 when something is mounted at exactly path (the mount table's own spelling), else 0. */
int VELSMountPointMounted(const char *path);

VLIBC_END_DECLS

#endif
