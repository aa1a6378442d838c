// What the boot side's files and tools say, on any text: the boot loader's version file, the
// kernel's BIOS version text and the checksum tool's answer. Each gives a value in its range or
// its failure value, and never reads past its buffers.
#include "fuzz_input_file.h"
#include "updt_boot_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz::InputFile(data, size);
    bool failed = false;
    const int grub = updt::GrubVersion(path, -1, &failed);
    if (grub != -1 && (grub < 1 || grub > 99))
        abort();

    const int bios =
        updt::BiosVersionParse(reinterpret_cast<const char *>(data), size < 15 ? size : 15);
    if (bios > 100)
        abort();

    FILE *answer = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (answer != nullptr) {
        char checksum[32], length[32];
        updt::CksumWordsRead(answer, checksum, length);
        if (strnlen(checksum, sizeof checksum) >= sizeof checksum ||
            strnlen(length, sizeof length) >= sizeof length)
            abort();
        fclose(answer);
    }
    return 0;
}
