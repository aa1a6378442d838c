// VLIBCCksumCheckDir: a directory against its "checksum.vels".
//
// The list is read once into memory (so every entry is checked against one consistent list,
// and no work file is needed), then every listed file is opened relative to the directory and
// must be a regular file of the listed size whose CRC, and sample numbers where the line has
// them, match. Every entry is checked, so the log names every damaged file, not just the first.
// Files the list does not name are not looked at: the boot partition also holds other data.
#include <vlibc/cksum.h>
#include <vlibc/error.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cksum_internal.h"
#include "vlibc_log.h"
#include <vlibc/owners.hpp>

namespace {

// A list longer than this is not a checksum list (a few lines per boot file).
constexpr size_t kMaxListBytes = 1 << 20;

bool ReadList(int dirFd, const char *directory, std::string *text) {
    vlibc::UniqueFd fd(openat(dirFd, VLIBC_CKSUM_FILE_NAME, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        VLIBC_LOG_ERR("Failed to open %s/%s [%m]", directory, VLIBC_CKSUM_FILE_NAME);
        return VLIBC_ERR_FAIL_AS(ERR_OPEN_FAILED, false);
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd.get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            VLIBC_LOG_ERR("Failed to read %s/%s [%m]", directory, VLIBC_CKSUM_FILE_NAME);
            return VLIBC_ERR_FAIL_AS(ERR_READ_FAILED, false);
        }
        if (n == 0)
            return true;
        if (text->size() + static_cast<size_t>(n) > kMaxListBytes) {
            VLIBC_LOG_ERR("%s/%s is too long", directory, VLIBC_CKSUM_FILE_NAME);
            return VLIBC_ERR_FAIL_AS(ERR_BAD_FORMAT, false);
        }
        text->append(buffer, static_cast<size_t>(n));
    }
}

// 0 when the file matches its entry; -1 (error set, mismatch logged) otherwise.
int CheckEntry(int dirFd, const char *directory, const VLIBC_CKSUM_ENTRY &entry) {
    vlibc::UniqueFd fd(openat(dirFd, entry.name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        VLIBC_LOG_ERR("Failed to open %s/%s [%m]", directory, entry.name);
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        VLIBC_LOG_ERR("%s/%s is not a regular file", directory, entry.name);
        return VLIBC_ERR_FAIL(ERR_STAT_FAILED);
    }
    if (st.st_size != entry.size) {
        VLIBC_LOG_ERR("size of %s/%s is %lld, expected %lld", directory, entry.name,
                      static_cast<long long>(st.st_size), entry.size);
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    }
    uint32_t crc = 0;
    long long size = 0;
    if (vlibc::cksum::CrcOfDescriptor(fd.get(), &crc, &size) != 0) {
        VLIBC_LOG_ERR("Failed to read %s/%s", directory, entry.name);
        return -1;
    }
    if (crc != entry.crc || size != entry.size) {
        VLIBC_LOG_ERR("checksum of %s/%s is %u %lld, expected %u %lld", directory, entry.name, crc,
                      size, entry.crc, entry.size);
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    }
    if (entry.hasSample) {
        long first = 0, second = 0, third = 0;
        if (vlibc::cksum::SampleDescriptor(fd.get(), size, &first, &second, &third) != 0) {
            VLIBC_LOG_ERR("Failed to sample %s/%s", directory, entry.name);
            return -1;
        }
        if (first + third != entry.sampleSum || second != entry.sampleCount) {
            VLIBC_LOG_ERR("sample of %s/%s is %ld %ld, expected %ld %ld", directory, entry.name,
                          first + third, second, entry.sampleSum, entry.sampleCount);
            return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
        }
    }
    return 0;
}

int CheckDir(const char *directory) {
    vlibc::UniqueFd dirFd(open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0) {
        VLIBC_LOG_ERR("Failed to open directory %s [%m]", directory);
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    std::string text;
    if (!ReadList(dirFd.get(), directory, &text))
        return -1;

    int result = 0;
    int entries = 0;
    int lineNo = 0;
    // The first failure's triple is the one the caller sees.
    int code = 0;
    const char *file = nullptr;
    int line = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string one = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        VLIBC_CKSUM_ENTRY entry;
        // A NUL inside a line would hide the rest of it from the parser.
        int parsed =
            one.find('\0') != std::string::npos ? -1 : VLIBCCksumParseLine(one.c_str(), &entry);
        if (parsed == 0)
            continue;
        if (parsed < 0) {
            VLIBC_LOG_ERR("malformed line %d of %s/%s", lineNo, directory, VLIBC_CKSUM_FILE_NAME);
            return -1;
        }
        ++entries;
        if (CheckEntry(dirFd.get(), directory, entry) != 0 && result == 0) {
            result = -1;
            code = VLIBCErrGet();
            file = VLIBCErrGetFile();
            line = VLIBCErrGetLine();
        }
    }
    if (entries == 0) {
        VLIBC_LOG_ERR("%s/%s lists no file", directory, VLIBC_CKSUM_FILE_NAME);
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    }
    if (result != 0)
        VLIBCErrSet(code, file, line);
    return result;
}

} // namespace

extern "C" int VLIBCCksumCheckDir(const char *directory) {
    if (directory == nullptr || directory[0] == '\0')
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        return CheckDir(directory);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
