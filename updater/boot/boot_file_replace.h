// Writing the files of the boot partitions so that a power cut leaves each one old or new,
// never a mix, and flushing what the road wrote before it reports anything done.
#pragma once

namespace updt {

// How the system's own copy is made: "cp -f" (the bytes) or "cp -af" (with the source's mode,
// owner and times).
enum class CopyAs { Plain, Archive };

// Replaces target, a file on a mounted boot partition, with a copy of source made whole beside
// it, flushed, renamed over it, the directory flushed. Where the partition has no room for the
// second copy (or the whole replacement cannot be made) this is logged and the old file is
// copied over as the tool does, then flushed. 0; the copy tool's exit status (1..255) when it
// failed; -1 when it could not run or what it wrote could not be flushed.
int ReplaceBootFile(const char *source, const char *target, CopyAs how);

// Removes from dir every file a cut run left under the temporary prefix, logged, and flushes
// the directory when one went.
void RemoveBootLeftovers(const char *dir);

// fsync of path and of its directory; a failure is logged. true when flushed.
bool Flush(const char *path);

// fsync of the directory alone, after entries in it were removed; a failure is logged.
bool FlushDir(const char *dir);

// syncfs of the file system that holds path (a journal commit and a cache flush on ext4); a
// failure is logged. true when flushed.
bool FlushFileSystem(const char *path);

} // namespace updt
