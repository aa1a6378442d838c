// Parsers of the disk-status debug values and of the SCT support probe's output.
#include <vlibc/error.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "velshw_disk_status_internal.h"

namespace velshw {

int DebugSmartInfoParse(const char *szValue, DISK_DEBUG_SMART_INFO **ppHead) {
    *ppHead = nullptr;
    DISK_DEBUG_SMART_INFO *head = nullptr;
    DISK_DEBUG_SMART_INFO **tail = &head;
    std::string text(szValue);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(at, end - at);
        at = end + 1;
        if (item.empty())
            continue;
        char f[4][32] = {};
        sscanf(item.c_str(), "#%31[^,], %31[^,], %31[^,], %31[^,]", f[0], f[1], f[2], f[3]);
        auto *node = static_cast<DISK_DEBUG_SMART_INFO *>(calloc(1, sizeof(DISK_DEBUG_SMART_INFO)));
        bool ok = node != nullptr;
        for (int i = 0; ok && i < 4; i++)
            ok = (node->szField[i] = strdup(f[i])) != nullptr;
        if (!ok) {
            VELSDiskStatusDebugSmartInfoFree(node);
            VELSDiskStatusDebugSmartInfoFree(head);
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        }
        *tail = node;
        tail = &node->pNext;
    }
    *ppHead = head;
    return 0;
}

bool DebugIntParse(const char *szValue, int *pOut) {
    char *end = nullptr;
    errno = 0;
    long v = strtol(szValue, &end, 10);
    if (end == szValue || errno == EINVAL || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    end += strspn(end, " \t\r\n");
    if (*end != '\0')
        return false;
    *pOut = static_cast<int>(v);
    return true;
}

bool SctProbeParser::Feed(const char *line) {
    if (done_)
        return true;
    if (!inResponse_) {
        inResponse_ = strstr(line, "Response for IDENTIFY DEVICE ATA") != nullptr;
        return false;
    }
    unsigned offset;
    if (sscanf(line, "%x", &offset) != 1 || offset <= 198)
        return false;
    unsigned short word = 0;
    done_ = true;
    if (sscanf(line, "%*x%*x%*x%*x%*x%*x%*x%hx%*x", &word) == 1)
        answer_ = word & 1;
    return true;
}

} // namespace velshw

extern "C" void VELSDiskStatusDebugSmartInfoFree(DISK_DEBUG_SMART_INFO *pHead) {
    while (pHead != nullptr) {
        DISK_DEBUG_SMART_INFO *next = pHead->pNext;
        for (char *field : pHead->szField)
            free(field);
        free(pHead);
        pHead = next;
    }
}
