// The whole checksum-list check on a list made from the fuzz input, in a directory holding two
// files: it must never read outside the directory, and it passes only when every line it
// accepts names one of those files with its true size and CRC.
#include <vlibc/cksum.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The directory's name outlives every object, for the clean-up at exit.
char g_dir[] = "/tmp/cksum-check-dir-fuzz-XXXXXX";

struct Dir {
    std::string path;
    Dir() {
        if (mkdtemp(g_dir) == nullptr)
            abort();
        path = g_dir;
        Write("a", "hello\n");
        Write("b", "");
        atexit([] {
            char file[128];
            for (const char *name : {"a", "b", VLIBC_CKSUM_FILE_NAME}) {
                snprintf(file, sizeof file, "%s/%s", g_dir, name);
                unlink(file);
            }
            rmdir(g_dir);
        });
    }
    void Write(const char *name, const std::string &text) const {
        FILE *fp = fopen((path + "/" + name).c_str(), "we");
        if (fp == nullptr || fwrite(text.data(), 1, text.size(), fp) != text.size() ||
            fclose(fp) != 0)
            abort();
    }
    static Dir &The() {
        static Dir d;
        return d;
    }
};

// Whether line (as the list holds it) names a file of the directory with its true numbers.
bool LineMatches(const std::string &dir, const char *line) {
    VLIBC_CKSUM_ENTRY e;
    if (VLIBCCksumParseLine(line, &e) != 1)
        return false;
    uint32_t crc;
    long long size;
    return VLIBCCksumFile((dir + "/" + e.name).c_str(), &crc, &size) == 0 && crc == e.crc &&
           size == e.size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Dir &d = Dir::The();
    const std::string list(reinterpret_cast<const char *>(data), size);
    d.Write(VLIBC_CKSUM_FILE_NAME, list);
    if (VLIBCCksumCheckDir(d.path.c_str()) != 0)
        return 0;
    // Passed: every line that is an entry matches, and there is at least one.
    int entries = 0;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        std::string line = list.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        if (line.find('\0') != std::string::npos)
            continue;
        VLIBC_CKSUM_ENTRY e;
        if (VLIBCCksumParseLine(line.c_str(), &e) != 1)
            continue;
        ++entries;
        if (!LineMatches(d.path, line.c_str()))
            abort();
    }
    if (entries == 0)
        abort();
    return 0;
}
