// The readers of an update's "VERSION" and of an installed system's version files, on files
// made from the fuzz input; and the dotted-version comparison on two halves of it.
#include <updt/info.h>
#include <updt/version.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Must be a writable array: mkdtemp replaces the X's in place, and the exit handler later reads
// the finished path from here.
char g_dir[] = "/tmp/version-fuzz-XXXXXX";

// The directories are made on the first call only; later inputs reuse them and overwrite the
// files.
const std::string &Dir() {
    static const std::string dir = [] {
        if (mkdtemp(g_dir) == nullptr)
            abort();
        std::string d = g_dir;
        if (mkdir((d + "/etc.defaults").c_str(), 0755) != 0)
            abort();
        // rmdir takes only empty directories, so the files go first, then the inner directory,
        // then the outer one.
        atexit([] {
            std::string d2 = g_dir;
            unlink((d2 + "/VERSION").c_str());
            unlink((d2 + "/etc.defaults/VERSION").c_str());
            unlink((d2 + "/etc.defaults/velsinfo.conf").c_str());
            rmdir((d2 + "/etc.defaults").c_str());
            rmdir(d2.c_str());
        });
        return d;
    }();
    return dir;
}

// Mode "w" truncates, so no tail of a longer earlier input survives. The fclose result counts
// because buffered bytes may fail to reach the file only then.
void Write(const std::string &path, const uint8_t *data, size_t size) {
    FILE *fp = fopen(path.c_str(), "we");
    if (fp == nullptr || fwrite(data, 1, size, fp) != size || fclose(fp) != 0)
        abort();
}

// N is deduced from the array itself; strnlen returns N when no NUL lies within it.
template <size_t N> void CheckTerminated(const char (&s)[N]) {
    if (strnlen(s, N) >= N)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &dir = Dir();
    Write(dir + "/VERSION", data, size);
    Write(dir + "/etc.defaults/VERSION", data, size);
    Write(dir + "/etc.defaults/velsinfo.conf", data, size);

    UPDT_PATCH_INFO patch;
    int err = 0;
    if (UPDTGetPatchInfo(dir.c_str(), &patch, &err) == 0) {
        if (patch.buildnumber == 0 || patch.versioncode < 100)
            abort();
        CheckTerminated(patch.unique);
        CheckTerminated(patch.productversion);
    } else if (err != UPDT_ERR_PATCH_VERSION && err != UPDT_ERR_PATCH_UNIQUE) {
        abort();
    }

    UPDT_SYSTEM_INFO sys;
    // Cleared so that a code left by the patch reader cannot be taken for this call's.
    err = 0;
    if (UPDTGetSystemInfo(dir.c_str(), &sys, &err) == 0) {
        if (sys.buildnumber == 0 || sys.versioncode < 100)
            abort();
        CheckTerminated(sys.unique);
        CheckTerminated(sys.productversion);
        CheckTerminated(sys.os_name);
    } else if (err != UPDT_ERR_SYS_VERSION && err != UPDT_ERR_SYS_UNIQUE) {
        abort();
    }

    std::string text(reinterpret_cast<const char *>(data),
                     strnlen(reinterpret_cast<const char *>(data), size));
    // An odd length gives b the extra byte; "7.17.2" splits into "7.1" and "7.2".
    std::string a = text.substr(0, text.size() / 2), b = text.substr(text.size() / 2);
    int ab = UPDTCompareVersionText(a.c_str(), b.c_str());
    int ba = UPDTCompareVersionText(b.c_str(), a.c_str());
    // Swapping the arguments must flip the sign, and equal versions must give 0 both ways.
    if (ab != -ba || ab < -1 || ab > 1)
        abort();
    return 0;
}
