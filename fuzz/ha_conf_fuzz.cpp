// The HA configuration's key reader on a file made from the fuzz input, as it reads both the
// configuration and its cache: a found value always fits the reader's 1024-byte buffer.
#include <velsha/ha_conf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz_input_file.h"

namespace {

// The first line's key, and keys of every kind of conf type.
std::string FirstWord(const uint8_t *data, size_t size) {
    std::string s(reinterpret_cast<const char *>(data),
                  strnlen(reinterpret_cast<const char *>(data), size));
    return s.substr(0, s.find_first_of("=\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz::InputFile(data, size);
    const std::string first = FirstWord(data, size);
    char names[4][HA_CONF_KEY_SIZE];
    HAConfKeyName(HA_CONF_HOST0, 0, names[0]);
    HAConfKeyName(HA_CONF_HA_IP, 11, names[1]);
    HAConfKeyName(HA_CONF_COROSYNC_KEY, 0, names[2]);
    HAConfKeyName(HA_CONF_MAC1, 3, names[3]);
    const char *keys[] = {first.c_str(), names[0], names[1], names[2], names[3]};
    for (const char *key : keys) {
        char value[HA_CONF_VALUE_SIZE + 16];
        memset(value, 0x5A, sizeof(value));
        if (!HAConfFileGetValue(key, value, path))
            continue;
        const size_t n = strnlen(value, HA_CONF_VALUE_SIZE);
        if (n >= HA_CONF_VALUE_SIZE || value[HA_CONF_VALUE_SIZE + 1] != 0x5A)
            abort(); // the value ran past the 1024-byte buffer
    }
    return 0;
}
