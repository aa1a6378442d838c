// UPDTExtractPackage: the root-file-system payload and the package payloads onto the volume.
//
// "hda1.tgz" is either decompressed to "VelsUpgrade.tar" (when asked, or when the volume has
// room for everything the update extracts) or moved as it is to "VelsUpgrade.tar.gz". Next to
// the payload goes "checksum.vels" with the payload's cksum line and its sampled checksum, which
// the next boot checks before it installs the payload.
#include <updt/extract.h>
#include <updt/progress.h>
#include <updt/updater.h>
#include <vlibc/cksum.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/file_replace.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "execute.h"
#include "extract_internal.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace {

constexpr const char *kRootSource = "hda1.tgz";
constexpr const char *kTarTarget = "VelsUpgrade.tar";
constexpr const char *kTgzTarget = "VelsUpgrade.tar.gz";
constexpr uint64_t kVolumeReserveKB = 10240;
constexpr int kProgressIntervalMs = 1000;
constexpr int kDecompressShare = 70; // the decompression fills progress 'C' 0..70

// The package payloads: moved when present, a failure only logged.
struct PackageMove {
    const char *source;
    const char *target;
};
constexpr PackageMove kPackageMoves[] = {
    {"packages", "VelsUpgradePackages"},
    {"indexdb.txz", "VelsUpgradeIndexdb.txz"},
    {"velshdpack_img.txz", "VelsUpgradeVelshdpackImg.txz"},
};

using updt::Command;
using updt::EntryExists;

// The update directory as an absolute path when it can be had: relative names would break
// in tools that start in "/".
std::string UpdateDir() {
    if (gUPDTUpdateDir[0] != '\0')
        return gUPDTUpdateDir;
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) != nullptr)
        return cwd;
    return ".";
}

std::string Join(const std::string &dir, const char *name) {
    return dir + "/" + name;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

bool VolumeHasRoom(const UPDT_PATCH_INFO &pkg) {
    // Saturating: a huge size from an update must never wrap into a small one.
    const uint64_t sum =
        SaturatingAdd(SaturatingAdd(pkg.extractsize, pkg.packageextractsize),
                      SaturatingAdd(pkg.indexdbextractsize, pkg.velshdpackimgextractsize));
    if (sum < 1) {
        UPDT_LOG_ERR("Bad parameters %lld", static_cast<long long>(sum));
        return false;
    }
    struct statfs fs;
    if (statfs(gUPDTVolumePath, &fs) != 0) {
        UPDT_LOG_ERR("Failed to statfs %s [%m]", gUPDTVolumePath);
        return false;
    }
    uint64_t freeKB = static_cast<uint64_t>(fs.f_bsize) * fs.f_bavail / 1024;
    const uint64_t required = SaturatingAdd(sum, kVolumeReserveKB);
    if (freeKB >= required)
        return true;
    UPDT_LOG_ERR("Require %llu KB > free space %llu KB", static_cast<unsigned long long>(required),
                 static_cast<unsigned long long>(freeKB));
    return false;
}

long long MonotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for one child. With a pidfd the wait wakes the moment the child ends; kernels without
// pidfd_open fall back to short polls.
class ChildWatch {
  public:
    explicit ChildWatch(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
        pidfd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
#endif
    }
    ChildWatch(const ChildWatch &) = delete;
    ChildWatch &operator=(const ChildWatch &) = delete;

    // 1 when the child ended (its wait status in *status), 0 when it still runs after timeoutMs,
    // -1 when it cannot be waited for.
    int WaitUpTo(int timeoutMs, int *status) {
        const long long deadline = MonotonicMs() + timeoutMs;
        for (;;) {
            pid_t r = waitpid(pid_, status, WNOHANG);
            if (r == pid_)
                return 1;
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            long long left = deadline - MonotonicMs();
            if (left <= 0)
                return 0;
            if (pidfd_) {
                struct pollfd p = {pidfd_.get(), POLLIN, 0};
                poll(&p, 1, static_cast<int>(left));
            } else {
                poll(nullptr, 0, static_cast<int>(left < 20 ? left : 20));
            }
        }
    }

  private:
    pid_t pid_;
    vlibc::UniqueFd pidfd_;
};

void ReportDecompressProgress(const std::string &target, uint64_t rootKB) {
    struct stat st;
    uint64_t kb = 0;
    if (stat(target.c_str(), &st) == 0)
        kb = static_cast<uint64_t>(st.st_size) / 1024;
    else if (errno != ENOENT)
        UPDT_LOG_ERR("failed to stat %s, err=%m", target.c_str());
    // A record without the root file system's size cannot scale the share: stay at 0.
    int value = 0;
    if (rootKB > 0) {
        const uint64_t wholePercent = kb * 100 / rootKB;
        value = static_cast<int>(static_cast<double>(wholePercent) * 0.7);
    }
    UPDTSetProgress('C', value);
}

// "/usr/bin/xz -cd source > target" in a child, with progress from the growing target.
bool Decompress(const std::string &source, const std::string &target, uint64_t rootKB) {
    const Command xz(UPDT_TOOL_XZ, {"-cd", source});
    const std::string shown = xz.Text() + " > " + target;
    const char *command = shown.c_str();
    UPDT_LOG_ERR("Decompress hda1.tgz to VelsUpgrade.tar");
    pid_t pid = VLIBCProcForkCloseIO();
    if (pid < 0) {
        UPDT_LOG_ERR("VLIBCProcFork fail" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return false;
    }
    if (pid == 0) {
        int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        int rc = xz.RunTo(fd);
        if (rc != 0) {
            updt::ExecuteResult(command, rc);
            UPDT_LOG_ERR("UPDTExecute(%s) fail.", command);
            _exit(1);
        }
        _exit(0);
    }
    ChildWatch watch(pid);
    int status = 0;
    // Each poll that finds the child running reports the progress, then waits up to a second.
    int w = watch.WaitUpTo(0, &status);
    while (w == 0) {
        ReportDecompressProgress(target, rootKB);
        w = watch.WaitUpTo(kProgressIntervalMs, &status);
    }
    if (w < 0) {
        UPDT_LOG_ERR("failed to wait for %s, err=%m", command);
        return false;
    }
    if (WIFSIGNALED(status)) {
        // The child could not say so itself.
        UPDT_LOG_ERR("UPDTExecute(%s) fail.", command);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MoveRootPayload(const std::string &updateDir) {
    UPDT_LOG_ERR("Move hda1.tgz to %s", kTgzTarget);
    const Command mv(UPDT_TOOL_MV,
                     {"-f", Join(updateDir, kRootSource), Join(gUPDTVolumePath, kTgzTarget)});
    if (mv.Execute() != 0) {
        UPDT_LOG_ERR("UPDTExecute(%s) fail.", mv.Text().c_str());
        return false;
    }
    return true;
}

// Goes back to the remembered directory when a failure ends the checksum step early.
class DirReturn {
  public:
    explicit DirReturn(const char *dir) : dir_(dir) {}
    ~DirReturn() {
        if (armed_) {
            [[maybe_unused]] int ignored = chdir(dir_);
        }
    }
    DirReturn(const DirReturn &) = delete;
    DirReturn &operator=(const DirReturn &) = delete;
    void Disarm() { armed_ = false; }

  private:
    const char *dir_;
    bool armed_ = true;
};

bool WriteChecksumFile(const char *path, const char *line) {
    FILE *f = fopen(path, "we");
    if (f == nullptr) {
        UPDT_LOG_ERR("Failed to open file %s", path);
        UPDT_LOG_ERR("Failed to write checksum file");
        return false;
    }
    bool ok = true;
    size_t length = strlen(line);
    if (fwrite(line, 1, length, f) != length) {
        UPDT_LOG_ERR("writing unequal bytes to file");
        ok = false;
    }
    if (ok && fflush(f) != 0) {
        UPDT_LOG_ERR("Failed to flush file: %m");
        ok = false;
    }
    if (ok && fsync(fileno(f)) != 0) {
        UPDT_LOG_ERR("Failed to sync file: %m");
        ok = false;
    }
    if (fclose(f) != 0 && ok) {
        UPDT_LOG_ERR("Failed to close file: %m");
        ok = false;
    }
    // Its directory entry too: a line the next boot cannot find is no line.
    if (ok && VLIBCFileFlush(path) != 0) {
        UPDT_LOG_ERR("Failed to sync file: %m");
        ok = false;
    }
    if (!ok)
        UPDT_LOG_ERR("Failed to write checksum file");
    return ok;
}

// The cksum line of the file in the current directory: the tool's last output line. A tool that
// fails or prints nothing gives no line: a checksum line without a checksum would only make the
// next boot reject the payload.
bool CksumLine(const char *name, char *line, size_t size) {
    FILE *pipe =
        VLIBCProcPopenl(UPDT_TOOL_CKSUM, "r", "-o", "3", name, static_cast<const char *>(nullptr));
    if (pipe == nullptr) {
        UPDT_LOG_ERR("cksum popen failed!");
        return false;
    }
    line[0] = '\0';
    char buf[256];
    while (VLIBCProcFgets(buf, sizeof(buf), pipe) != nullptr) {
        buf[strcspn(buf, "\n")] = '\0';
        snprintf(line, size, "%s", buf);
    }
    int status = VLIBCProcPclose(pipe);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || line[0] == '\0') {
        UPDT_LOG_ERR("cksum of %s failed, status=%d", name, status);
        return false;
    }
    return true;
}

enum class LineMode { Write, Check };

// True when the file at path holds exactly text.
bool FileHolds(const char *path, const char *text) {
    vlibc::UniqueFile f(fopen(path, "re"));
    if (!f)
        return false;
    const size_t length = strlen(text);
    std::string content(length + 1, '\0');
    return fread(content.data(), 1, content.size(), f.get()) == length &&
           content.compare(0, length, text) == 0;
}

// Write: the payload's line into "checksum.vels" beside it. Check: true only when that file
// holds exactly the line the payload has.
bool PayloadChecksum(const std::string &payload, LineMode mode = LineMode::Write) {
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)) == nullptr) {
        UPDT_LOG_ERR("Failed to getcwd [%m]");
        return false;
    }
    char dir[256];
    char name[256];
    size_t slash = payload.rfind('/');
    if (slash == std::string::npos)
        snprintf(dir, sizeof(dir), ".");
    else if (slash == 0)
        snprintf(dir, sizeof(dir), "/");
    else
        snprintf(dir, sizeof(dir), "%.*s", static_cast<int>(slash), payload.c_str());
    snprintf(name, sizeof(name), "%s",
             payload.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    if (chdir(dir) != 0) {
        UPDT_LOG_ERR("Failed to chdir [%m]");
        return false;
    }
    DirReturn back(cwd);
    if (VLIBCFileExist(name) != 1) {
        UPDT_LOG_ERR("%s not exists!", name);
        return false;
    }
    char cksum[256];
    if (!CksumLine(name, cksum, sizeof(cksum)))
        return false;
    long first = 0;
    long second = 0;
    long third = 0;
    if (VLIBCCksumSample(name, &first, &second, &third) != 0) {
        UPDT_LOG_ERR("Failed to calculate checksum of %s", name);
        return false;
    }
    char path[256];
    int length = snprintf(path, sizeof(path), "%s/%s", dir, VLIBC_CKSUM_FILE_NAME);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
        UPDT_LOG_ERR("Failed to open file %s", path);
        UPDT_LOG_ERR("Failed to write checksum file");
        return false;
    }
    char line[256];
    length = snprintf(line, sizeof(line), "%s %ld %ld\n", cksum, first + third, second);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(line)) {
        // A cut line would record a checksum that never matches the payload.
        UPDT_LOG_ERR("Failed to write checksum file");
        return false;
    }
    if (mode == LineMode::Check)
        return FileHolds(path, line);
    if (!WriteChecksumFile(path, line))
        return false;
    back.Disarm();
    if (chdir(cwd) != 0) {
        UPDT_LOG_ERR("Failed to chdir back to %s [%m]", cwd);
        return false;
    }
    UPDT_LOG_ERR("checksum of %s is written", payload.c_str());
    return true;
}

int FailRoot() {
    UPDTRemovePayload();
    return -1;
}

void MovePackages(const std::string &updateDir) {
    for (const PackageMove &m : kPackageMoves) {
        std::string source = Join(updateDir, m.source);
        if (!EntryExists(source))
            continue;
        if (Command(UPDT_TOOL_MV, {"-f", source, Join(gUPDTVolumePath, m.target)}).Execute() != 0)
            UPDT_LOG_ERR("mv %s to %s/%s fail.", m.source, gUPDTVolumePath, m.target);
    }
}

// Without "hda1.tgz" in the update directory a payload on the volume is one an earlier run put
// there, and it may lack its line: killed between the move and the line. The moved archive is
// whole (the move takes the source away only once the target is complete), so its line is
// written now. A decompressed payload without its source cannot be known whole: it passes only
// with its own line. The payload must never stay without its line while the run succeeds.
bool FinishEarlierPayload() {
    const std::string tgz = Join(gUPDTVolumePath, kTgzTarget);
    const std::string tar = Join(gUPDTVolumePath, kTarTarget);
    const bool listed = EntryExists(Join(gUPDTVolumePath, VLIBC_CKSUM_FILE_NAME));
    if (EntryExists(tgz)) {
        if (listed && PayloadChecksum(tgz, LineMode::Check))
            return true;
        UPDT_LOG_ERR("%s is on the volume without its checksum line, writing it", tgz.c_str());
        if (PayloadChecksum(tgz))
            return true;
        UPDT_LOG_ERR("Failed to write checksum of %s under %s", tgz.c_str(), gUPDTVolumePath);
        return false;
    }
    if (EntryExists(tar) && !(listed && PayloadChecksum(tar, LineMode::Check))) {
        UPDT_LOG_ERR("%s is on the volume without its checksum line and without %s", tar.c_str(),
                     kRootSource);
        return false;
    }
    return true;
}

// With "hda1.tgz" still in the update directory, a payload on the volume is what an earlier run
// left (killed part-way): it is made anew from the archive, so it goes first. It must neither
// take the room the new one needs nor stay beside it in the other form.
void RemoveEarlierPayload() {
    for (const char *name : {kTarTarget, kTgzTarget, VLIBC_CKSUM_FILE_NAME}) {
        const std::string path = Join(gUPDTVolumePath, name);
        if (EntryExists(path)) {
            UPDT_LOG_ERR("%s is left by an earlier run, removing it", path.c_str());
            if (unlink(path.c_str()) != 0)
                UPDT_LOG_ERR("unlink %s fail [%m]", path.c_str());
        }
    }
}

int ExtractPackage(const UPDT_PATCH_INFO &pkg, int decompress) {
    const std::string updateDir = UpdateDir();
    const std::string source = Join(updateDir, kRootSource);
    if (!EntryExists(source)) {
        if (!FinishEarlierPayload())
            return FailRoot();
    } else {
        RemoveEarlierPayload();
        bool unpack = decompress != 0 || VolumeHasRoom(pkg);
        std::string payload;
        if (unpack) {
            payload = Join(gUPDTVolumePath, kTarTarget);
            if (!Decompress(source, payload, pkg.extractsize))
                return FailRoot();
        } else {
            payload = Join(gUPDTVolumePath, kTgzTarget);
            if (!MoveRootPayload(updateDir))
                return FailRoot();
        }
        // The payload is on the disk before its line says it is whole.
        if (VLIBCFileFlush(payload.c_str()) != 0) {
            UPDT_LOG_ERR("Failed to flush %s: %m", payload.c_str());
            return FailRoot();
        }
        if (!PayloadChecksum(payload)) {
            UPDT_LOG_ERR("Failed to write checksum of %s under %s", payload.c_str(),
                         gUPDTVolumePath);
            return FailRoot();
        }
    }
    UPDTSetProgress('C', kDecompressShare);
    MovePackages(updateDir);
    updt::ReplaceSasTool(updateDir.c_str(), updt::SasToolBy::Move);
    return 0;
}

} // namespace

extern "C" int UPDTExtractPackage(const UPDT_PATCH_INFO *package, int decompress) {
    if (package == nullptr) {
        UPDT_LOG_ERR("Bad parameters");
        return -1;
    }
    try {
        return ExtractPackage(*package, decompress);
    } catch (const std::bad_alloc &) {
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        UPDT_LOG_ERR("out of memory");
        return FailRoot();
    }
}
