// The readers of the attribute cache's numbers, of the disk-status debug values, of the SCT
// probe's output and of the expansion units' device lists, on arbitrary text.
#include <velshw/disk_status.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "disk/velshw_disk_status_internal.h"
#include "velshw_disk_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    // The parsers given s stop at the first zero byte, while the line loop below walks the whole
    // text.
    const char *s = text.c_str();

    long long v = 0;
    // The value is held in a long long, so an accepted number outside the int range shows instead
    // of being cut down.
    if (velshw::CacheNumberParse(s, INT_MIN, INT_MAX, &v) && (v < INT_MIN || v > INT_MAX))
        abort();
    int i = 0;
    velshw::DebugIntParse(s, &i);

    DISK_DEBUG_SMART_INFO *head = nullptr;
    // The list belongs to the caller after a 0 return, so it is walked and freed on that path
    // alone.
    if (velshw::DebugSmartInfoParse(s, &head) == 0) {
        for (auto *n = head; n != nullptr; n = n->pNext)
            for (char *f : n->szField)
                if (f == nullptr || strlen(f) > 31)
                    abort();
        VELSDiskStatusDebugSmartInfoFree(head);
    }

    velshw::SctProbeParser parser;
    size_t at = 0;
    // Using <= feeds the empty last piece too: "a\n" gives "a" and then "", and an empty input
    // gives one empty line.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Text past 255 characters is dropped, not fed as a further line.
        std::string line = text.substr(at, end - at).substr(0, 255);
        if (parser.Feed(line.c_str()))
            break;
        at = end + 1;
    }
    if (parser.Answer() != 0 && parser.Answer() != 1)
        abort();

    for (const std::string &name : velshw::EunitDeviceListParse(s))
        if (name.empty() || name.size() > 15)
            abort();
    return 0;
}
