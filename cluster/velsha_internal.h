// Pieces shared inside the HA library: trust in files of world-writable directories, the
// priority bracket and the conf-type table.
#pragma once

#include <cstddef>
#include <string_view>

namespace velsha {

// Whether path is root's trusted file (VLIBCFileOpenTrusted). In a sticky directory such as /tmp
// nobody but root can replace a file of root's afterwards, so the answer holds for the later
// open by path.
bool TrustedFile(const char *path);
// Whether path is missing (and so may be created by root).
bool PathMissing(const char *path);

// Raises the priority of a storage web-API worker for the length of a read of the cluster's
// files and puts the saved priority back when it ends; does nothing for any other process.
class PriorityBracket {
  public:
    PriorityBracket();
    ~PriorityBracket();
    PriorityBracket(const PriorityBracket &) = delete;
    PriorityBracket &operator=(const PriorityBracket &) = delete;

  private:
    int saved_[4];
    bool raised_ = false;
};

// One real conf type: its key (the base name of an indexed key) and where its field lies in
// HAConfRecord.
struct ConfKey {
    const char *name;
    bool indexed;
    size_t offset; // of the field (of index 0 for an indexed type)
    size_t width;  // of one field
};
// The entry of real type 0 to 40, or null.
const ConfKey *ConfKeyOf(int realType);
// The real type and the key name (HA_CONF_KEY_SIZE bytes) of a conf type and index, as the
// getter and the setter find them; false (logged) when the type or index has none.
bool ConfKeyResolve(int type, int index, int *realType, char *key);
// Whether the real type is copied into the cache.
inline bool ConfTypeCached(int realType) {
    return realType != 12;
}
// Whether a value may be written into a configuration file: no quote, no line break.
inline bool ConfValueWritable(std::string_view value) {
    return value.find_first_of("\"\r\n") == value.npos;
}
// Writes key into the cache when the cache is root's own file or missing. false otherwise.
bool ConfCacheSet(const char *key, const char *value);
// Removes the cache; false (errno set) when that failed, also when there was none.
bool ConfCacheRemove();

// The cluster's IP resource and its restart through the resource manager's tool, under the
// resource manager's operation lock. 0, or -1.
#define HA_CRM_IP_RESOURCE "IPaddr2"
int CrmRestartIp();

} // namespace velsha
