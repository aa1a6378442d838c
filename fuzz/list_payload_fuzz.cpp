// The payload lister on a directory whose file names come from the fuzz input, into a buffer of
// a size the input chooses: it writes whole rows only, inside the buffer, and lists only names
// that are there.
#include <updt/info.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_dir;

void Clear() {
    DIR *d = opendir(g_dir.c_str());
    if (d == nullptr)
        abort();
    while (const struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = g_dir + "/" + name;
        if (unlink(path.c_str()) != 0)
            rmdir(path.c_str());
    }
    closedir(d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_dir.empty()) {
        char tmpl[] = "/tmp/list-payload-fuzz-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            abort();
        g_dir = tmpl;
        atexit([] {
            Clear();
            rmdir(g_dir.c_str());
        });
    }
    if (size < 1)
        return 0;
    Clear();
    // First byte: buffer size in rows and a remainder; then names separated by newlines, a
    // trailing '/' making a directory.
    const size_t cbBuf = size_t(data[0] % 8) * UPDT_PAYLOAD_ROW + size_t(data[0] / 8 % 4) * 37;
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    std::set<std::string> made;
    size_t start = 0;
    for (int k = 0; k < 12 && start < rest.size(); ++k) {
        size_t end = rest.find('\n', start);
        std::string name = rest.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? rest.size() : end + 1;
        bool dir = !name.empty() && name.back() == '/';
        if (dir)
            name.pop_back();
        if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
            name.find_first_of(std::string("/\0", 2)) != std::string::npos)
            continue;
        const std::string path = g_dir + "/" + name;
        if (dir ? mkdir(path.c_str(), 0755) == 0 : [&] {
                FILE *f = fopen(path.c_str(), "we");
                return f != nullptr && fclose(f) == 0;
            }())
            made.insert(name);
    }
    // A buffer of exactly cbBuf bytes: a write past it is caught.
    std::vector<char> storage(cbBuf == 0 ? 1 : cbBuf);
    auto *rows = reinterpret_cast<char(*)[UPDT_PAYLOAD_ROW]>(storage.data());
    int count = -1;
    const int rc = UPDTListPayload(g_dir.c_str(), rows, cbBuf, &count);
    if (cbBuf == 0) {
        if (rc != -1)
            abort();
        return 0;
    }
    if (rc != 0 && rc != -7)
        abort();
    if (count < 0 || size_t(count) > cbBuf / UPDT_PAYLOAD_ROW)
        abort();
    for (int i = 0; i < count; ++i) {
        const char *row = storage.data() + size_t(i) * UPDT_PAYLOAD_ROW;
        if (memchr(row, '\0', UPDT_PAYLOAD_ROW) == nullptr || made.count(row) == 0)
            abort();
    }
    return 0;
}
