// The enumeration cache file's record: the file's own offsets, encoding, decoding with its
// checks, and reading a whole file.
#include <velshw/disk_info.h>
#include <vlibc/proc_query.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "velshw_disk_enum_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace velshw {

namespace {

// Offsets of the file's record; the in-memory location is ordered differently.
constexpr size_t kIndex = 0, kSlot = 4, kContainer = 8, kUnit = 12, kPartition = 16, kName = 20,
                 kPath = 36, kModel = 164, kReserved = 292, kSize = 296, kTemperature = 304,
                 kBlockSize = 308;
static_assert(kBlockSize + 4 == DISK_ENUM_RECORD_SIZE);
static_assert(offsetof(DISK_ENUM_RECORD, szModel) == kModel &&
              offsetof(DISK_ENUM_RECORD, ullSize) == kSize);

template <typename T> void Put(unsigned char *out, size_t at, T v) {
    memcpy(out + at, &v, sizeof(v));
}
template <typename T> T Get(const unsigned char *in, size_t at) {
    T v;
    memcpy(&v, in + at, sizeof(v));
    return v;
}

// At most width - 1 bytes of text; the rest of the field stays zero.
void PutText(unsigned char *out, size_t at, const char *text, size_t width) {
    memcpy(out + at, text, strnlen(text, width - 1));
}

bool Terminated(const unsigned char *in, size_t at, size_t width) {
    return memchr(in + at, '\0', width) != nullptr;
}

} // namespace

void DiskEnumRecordEncode(const DISK_INFO &info, unsigned char (&out)[DISK_ENUM_RECORD_SIZE]) {
    memset(out, 0, sizeof(out));
    Put<int32_t>(out, kIndex, info.location.index);
    Put<int32_t>(out, kSlot, info.location.slot);
    Put<int32_t>(out, kContainer, info.location.container);
    Put<int32_t>(out, kUnit, info.location.unitNum);
    Put<int32_t>(out, kPartition, info.location.partition);
    PutText(out, kName, info.szName, DISK_NAME_SIZE);
    PutText(out, kPath, info.szPath, DISK_PATH_SIZE);
    PutText(out, kModel, info.szModel, DISK_MODEL_SIZE);
    Put<int32_t>(out, kReserved, 0);
    Put<uint64_t>(out, kSize, info.ullSize);
    Put<int32_t>(out, kTemperature, info.temperature);
    Put<int32_t>(out, kBlockSize, info.logicalBlockSize);
}

bool DiskEnumRecordDecode(const unsigned char (&in)[DISK_ENUM_RECORD_SIZE], DISK_INFO *info) {
    if (!Terminated(in, kName, DISK_NAME_SIZE) || !Terminated(in, kPath, DISK_PATH_SIZE) ||
        !Terminated(in, kModel, DISK_MODEL_SIZE))
        return false;
    const char *name = reinterpret_cast<const char *>(in + kName);
    const char *path = reinterpret_cast<const char *>(in + kPath);
    if (name[0] == '\0' || strchr(name, '/') != nullptr || strncmp(path, "/dev/", 5) != 0 ||
        strcmp(path + 5, name) != 0)
        return false;
    memset(info, 0, sizeof(*info));
    info->location.index = Get<int32_t>(in, kIndex);
    info->location.slot = Get<int32_t>(in, kSlot);
    info->location.container = Get<int32_t>(in, kContainer);
    info->location.unitNum = Get<int32_t>(in, kUnit);
    info->location.partition = Get<int32_t>(in, kPartition);
    memcpy(info->szName, in + kName, DISK_NAME_SIZE);
    memcpy(info->szPath, in + kPath, DISK_PATH_SIZE);
    memcpy(info->szModel, in + kModel, DISK_MODEL_SIZE);
    info->ullSize = Get<uint64_t>(in, kSize);
    info->temperature = Get<int32_t>(in, kTemperature);
    info->logicalBlockSize = Get<int32_t>(in, kBlockSize);
    return true;
}

int DiskEnumCacheRead(int fd, int mask, DISK_LIST **head) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    off_t records = st.st_size / DISK_ENUM_RECORD_SIZE;
    DISK_LIST *list = nullptr;
    int taken = 0;
    for (off_t i = 0; i < records; ++i) {
        unsigned char raw[DISK_ENUM_RECORD_SIZE];
        size_t have = 0;
        while (have < sizeof(raw)) {
            ssize_t n = VLIBCProcRead(fd, raw + have, sizeof(raw) - have);
            if (n < 0) {
                VELSHW_LOG_ERR("fread fail");
                VELSDiskListFree(list);
                return -1;
            }
            if (n == 0)
                break;
            have += static_cast<size_t>(n);
        }
        // The file shrank while read: what it holds now is another enumeration.
        if (have < sizeof(raw)) {
            VELSDiskListFree(list);
            return -2;
        }
        DISK_INFO decoded;
        if (!DiskEnumRecordDecode(raw, &decoded)) {
            VELSHW_LOG_ERR("damaged record %d in %s", static_cast<int>(i),
                           VELSHW_PATH_ENUM_DETAIL_LIST);
            VELSDiskListFree(list);
            return -2;
        }
        if ((decoded.location.container & mask) == 0)
            continue;
        auto *info = static_cast<DISK_INFO *>(malloc(sizeof(DISK_INFO)));
        if (info == nullptr) {
            VELSDiskListFree(list);
            return -1;
        }
        *info = decoded;
        info->blSecureErasing = VELSDiskIsSecureErasing(info->szPath);
        if (!DiskListAppend(&list, info)) {
            VELSDiskListFree(list);
            return -1;
        }
        ++taken;
    }
    DISK_LIST **tail = head;
    while (*tail != nullptr)
        tail = &(*tail)->pNext;
    *tail = list;
    return taken;
}

} // namespace velshw
