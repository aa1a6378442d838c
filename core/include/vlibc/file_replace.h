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

#ifdef __cplusplus
#include <string>

#include <vlibc/owners.hpp>

namespace vlibc {

// The one replace-by-rename sequence: a new file beside the target, written, flushed, renamed
// over the target, and the directory flushed. Removed on every exit unless it was renamed.
// The steps give 0 or an error code and leave errno as the failing call set it; recording the
// code is left to the caller, so the error triple names the caller's source file.
class FileReplacement {
  public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;
    ~FileReplacement();

    // Under the given temporary name, in target's directory: what an interrupted writer left
    // there goes first, then the file is created exclusively, following no link, with the
    // permission bits mode (less the umask) and the extra open flags. 0, ERR_BAD_PARAMETERS
    // (tempPath is target or lies elsewhere) or ERR_OPEN_FAILED.
    int Create(const char *target, const char *tempPath, unsigned int mode, int extraFlags = 0);
    // Under a fresh unique name "<target>.XXXXXX", mode 0600: for directories anyone may write
    // (such as /tmp), where a fixed name could be planted. 0 or ERR_OPEN_FAILED.
    int CreateUnique(const char *target);
    // A file that another program wrote under tempPath (created afresh, in target's
    // directory), opened without following a link so that it can be flushed and renamed; the
    // name is removed unless renamed, even when it cannot be opened. 0, ERR_BAD_PARAMETERS or
    // ERR_OPEN_FAILED.
    int Adopt(const char *target, const char *tempPath);

    int fd() const { return fd_.get(); }
    const char *name() const { return name_.c_str(); }

    // All size bytes. 0 or ERR_WRITE_FAILED.
    int Write(const void *data, size_t size);
    // The file's content and attributes to the disk. 0 or ERR_WRITE_FAILED.
    int Sync();
    // 0 or ERR_WRITE_FAILED.
    int Close();
    // Over the target, then the renamed file and its directory flushed. 0, ERR_RENAME_FAILED
    // (the target stays as it was), or ERR_OPEN_FAILED / ERR_WRITE_FAILED (a flush failed: the
    // target is replaced but may not survive a power cut).
    int Rename();
    // Sync, Close and Rename: 0 or the first step's code.
    int Commit();

  private:
    std::string target_;
    std::string name_;
    UniqueFd fd_;
    bool created_ = false;
};

} // namespace vlibc
#endif

#endif
