/* Replacing a file whole, so that a power cut at any moment leaves either the old file or the
 * new one, never a mixture: the new content is written beside the target under a temporary
 * name, flushed to the disk, renamed over the target, and the directory flushed. Also the
 * flush of a file and its directory entry on their own. On a disk with a write cache only
 * fsync sends the cache flush (sync, syncfs and umount of vfat do not). */
#ifndef VLIBC_FILE_REPLACE_H
#define VLIBC_FILE_REPLACE_H

#include <vlibc/cdefs.h>

#include <stddef.h>

VLIBC_BEGIN_DECLS

/* Replaces path with the size bytes of data. tempPath is the temporary name, in path's
 * directory (same file system): whatever an earlier, interrupted writer left there is removed
 * first, and the file is created afresh (exclusively, no link followed) with the permission
 * bits mode. 0, or -1 with errno set and the code recorded: ERR_BAD_PARAMETERS, ERR_OPEN_FAILED
 * (temporary file), ERR_WRITE_FAILED (write or flush), ERR_RENAME_FAILED. A failure before the
 * rename removes the temporary file and leaves path as it was. */
int VLIBCFileReplace(const char *path, const char *tempPath, const void *data, size_t size,
                     unsigned int mode);
/* The same with the bytes of the file source. The new file gets the permission bits (and owner)
 * of the file it replaces, or of source when path does not exist yet. Also ERR_READ_FAILED
 * (source unreadable or not a regular file). */
int VLIBCFileReplaceCopy(const char *source, const char *path, const char *tempPath);
/* Flushes path (a file or a directory) to the disk, then the directory that holds its entry.
 * For a removed or renamed entry, pass its directory. 0, or -1 (ERR_OPEN_FAILED,
 * ERR_WRITE_FAILED) with errno set. */
int VLIBCFileFlush(const char *path);

VLIBC_END_DECLS

#endif
