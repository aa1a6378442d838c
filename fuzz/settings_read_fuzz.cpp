// Every settings-file reader on a file made from the fuzz input; the readers must agree with
// one another where the grammar says they do.
#include <vlibc/file.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz_input_file.h"

namespace {

// The first line of the input, cut at '=', names the key and section the readers look up.
std::string FirstWord(const uint8_t *data, size_t size) {
    std::string s(reinterpret_cast<const char *>(data),
                  strnlen(reinterpret_cast<const char *>(data), size));
    return s.substr(0, s.find_first_of("=\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz::InputFile(data, size);
    const std::string word = FirstWord(data, size);

    char small[8], big[4096];
    VLIBCFileGetKeyValue(path, word.c_str(), small, sizeof(small), 0);
    VLIBCFileGetKeyValue(path, word.c_str(), nullptr, 0, FILE_GET_LAST);
    VLIBCFileCheckKeyValue(path, word.c_str(), "yes");
    VLIBCFileGetSectionValue(path, word.c_str(), "key", small, sizeof(small));

    // Every key that GetKeys stores with a value is what GetKeyValue reads, last line winning.
    VLIBSZHASH *all = VLIBCHashAlloc(0);
    const int n = VLIBCFileGetKeys(path, nullptr, &all, "=");
    if (n >= 0) {
        if (n != all->count)
            abort();
        for (int i = 0; i < all->buckets; ++i) {
            const VLIBSZHASH_SLOT &s = all->slots[i];
            if (s.key == nullptr || s.value[0] == '\0' || strlen(s.value) >= sizeof(big))
                continue;
            const int got = VLIBCFileGetKeyValue(path, s.key, big, sizeof(big), FILE_GET_LAST);
            if (got != int(strlen(s.value)) + 1 || strcmp(big, s.value) != 0)
                abort();
        }
    }
    VLIBCSzHashFree(all);

    VLIBSZHASH *pairs = VLIBCHashAlloc(0);
    if (VLIBCFileGetPair(path, &pairs) >= 0)
        VLIBCFileGetSection(path, word.c_str(), &pairs);
    VLIBCSzHashFree(pairs);

    VLIBSZLIST *wanted = VLIBCSzListAlloc(0);
    VLIBCSzListPush(&wanted, word.c_str());
    VLIBCSzListPush(&wanted, "key");
    VLIBSZHASH *some = VLIBCHashAlloc(0);
    if (VLIBCFileGetKeys(path, wanted, &some, "=:") > 2)
        abort();
    VLIBCSzHashFree(some);
    VLIBCSzListFree(wanted);

    VLIBSZLIST *sections = VLIBCSzListAlloc(0);
    VLIBCFileEnumSection(path, &sections);
    VLIBCSzListFree(sections);

    // The lines read back are the file, byte for byte (as far as C strings carry it).
    VLIBSZLIST *lines = VLIBCSzListAlloc(0);
    if (VLIBCFileReadLines(path, &lines) == 0 && memchr(data, 0, size) == nullptr) {
        std::string joined;
        for (int i = 0; i < lines->count; ++i) {
            const char *line = VLIBCSzListGet(lines, i);
            joined += line;
            const int len = int(strlen(line));
            VLIBCFileLineKeyMatch(line, word.c_str());
            VLIBCFileIsSectionLine(line, len);
            VLIBCFileSectionNameGet(line, len, small, sizeof(small));
            VLIBCFileMatchSection(line, len, word.c_str());
            VLIBCFileLineMatch(line, word.c_str(), i & 0x7);
            VLIBCFileLineMatch(line, word.c_str(), FILE_MATCH_CASE | (i & 0x6));
        }
        if (joined != std::string(reinterpret_cast<const char *>(data), size))
            abort();
    }
    VLIBCSzListFree(lines);
    return 0;
}
