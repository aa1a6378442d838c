// VELSDiskParseEnum, VELSDiskParseEnumFree: the entries of one disk-action XML file.
#include <velshw/disk_action.h>
#include <vlibc/owners.hpp>
#include <vlibc/str.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "velshw_log.h"

namespace {

// The maker's files are small; a larger one is refused rather than held in memory.
constexpr off_t kXmlMaxBytes = 16L * 1024 * 1024;

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
struct ContextFree {
    void operator()(xmlXPathContext *c) const { xmlXPathFreeContext(c); }
};
struct ObjectFree {
    void operator()(xmlXPathObject *o) const { xmlXPathFreeObject(o); }
};
struct XmlCharFree {
    void operator()(xmlChar *s) const { xmlFree(s); }
};
using XmlText = std::unique_ptr<xmlChar, XmlCharFree>;

// The document without network access, external entities or the parser's own messages: the
// file is data only.
xmlDoc *ReadDocument(const char *path) {
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kXmlMaxBytes)
        return nullptr;
    return xmlReadFd(fd.get(), path, nullptr,
                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
}

// At most 31 characters, then blanks trimmed.
void CopyValue(const xmlChar *value, char (&out)[32]) {
    snprintf(out, sizeof(out), "%.31s",
             value != nullptr ? reinterpret_cast<const char *>(value) : "");
    VLIBCStrTrim(out, nullptr, " \t\r\n");
}

void ReadAttributes(xmlDoc *doc, xmlNode *node, DISK_ACTION_ENTRY *entry) {
    for (xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
        const char *name = reinterpret_cast<const char *>(attr->name);
        XmlText value(xmlNodeListGetString(doc, attr->children, 1));
        if (strcasecmp(name, "model") == 0)
            CopyValue(value.get(), entry->szModel);
        else if (strcasecmp(name, "firmware") == 0)
            CopyValue(value.get(), entry->szFirmware);
        else if (strcasecmp(name, "serial") == 0)
            CopyValue(value.get(), entry->szSerial);
        else if (strcasecmp(name, "eunit") == 0)
            CopyValue(value.get(), entry->szEunit);
        else if (strcasecmp(name, "internal") == 0)
            entry->internal = 1;
        else if (strcasecmp(name, "version") == 0)
            CopyValue(value.get(), entry->szVersion);
        else if (strcasecmp(name, "vendor") == 0)
            CopyValue(value.get(), entry->szVendor);
        else if (strcasecmp(name, "adaptercard") == 0)
            CopyValue(value.get(), entry->szAdapterCard);
        else if (strcasecmp(name, "extra_info") == 0)
            CopyValue(value.get(), entry->szExtraInfo);
    }
}

int Fail(DISK_ACTION_ENTRY_LIST *list) {
    VELSDiskParseEnumFree(list);
    return -1;
}

} // namespace

extern "C" int VELSDiskParseEnum(const char *szPath, DISK_ACTION_ENTRY_LIST *pList,
                                 const char *szXPath, int missingOk) {
    if (szPath == nullptr || pList == nullptr || szXPath == nullptr)
        return -1;
    std::unique_ptr<xmlDoc, DocFree> doc(ReadDocument(szPath));
    if (!doc) {
        if (missingOk == 1)
            return 0;
        VELSHW_LOG_ERR("Error: unable to parse file [%s]", szPath);
        return Fail(pList);
    }
    std::unique_ptr<xmlXPathContext, ContextFree> ctx(xmlXPathNewContext(doc.get()));
    if (!ctx) {
        VELSHW_LOG_ERR("Error: unable to create new XPath context");
        return Fail(pList);
    }
    std::unique_ptr<xmlXPathObject, ObjectFree> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(szXPath), ctx.get()));
    if (!result) {
        VELSHW_LOG_ERR("Error: unable to evaluate xpath expression %s", szXPath);
        return Fail(pList);
    }
    xmlNodeSet *nodes = result->type == XPATH_NODESET ? result->nodesetval : nullptr;
    int nNodes = nodes != nullptr ? nodes->nodeNr : 0;
    if (nNodes <= 0) {
        if (missingOk == 1)
            return 0;
        VELSHW_LOG_ERR("Error: [%s] result nodes is %d", szXPath, nNodes);
        return Fail(pList);
    }
    size_t have = pList->count > 0 ? static_cast<size_t>(pList->count) : 0;
    size_t want = have + static_cast<size_t>(nNodes);
    size_t bytes = want * sizeof(DISK_ACTION_ENTRY);
    void *grown = want > INT32_MAX ? nullptr : realloc(pList->pEntries, bytes);
    if (grown == nullptr) {
        if (pList->pEntries == nullptr)
            VELSHW_LOG_ERR("malloc error size [%zd]", static_cast<ssize_t>(bytes));
        else
            VELSHW_LOG_ERR("Failed to realloc size [%zd], ignore this file %s",
                           static_cast<ssize_t>(bytes), szPath);
        return missingOk == 1 ? 0 : Fail(pList);
    }
    pList->pEntries = static_cast<DISK_ACTION_ENTRY *>(grown);
    memset(pList->pEntries + have, 0, (want - have) * sizeof(DISK_ACTION_ENTRY));
    size_t count = have;
    for (int i = 0; i < nNodes; ++i) {
        xmlNode *node = nodes->nodeTab[i];
        if (node == nullptr || node->type != XML_ELEMENT_NODE ||
            xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>("disk")) != 0)
            continue;
        DISK_ACTION_ENTRY *entry = &pList->pEntries[count];
        XmlText content(xmlNodeGetContent(node));
        std::string keyword = content ? reinterpret_cast<const char *>(content.get()) : "";
        size_t b = keyword.find_first_not_of(" \t\r\n");
        size_t e = keyword.find_last_not_of(" \t\r\n");
        keyword = b == std::string::npos ? "" : keyword.substr(b, e - b + 1);
        int code = DISK_ACTION_NONE;
        if (VELSDiskParseAction(keyword.c_str(), &code, entry->szAction, sizeof(entry->szAction)) !=
            0) {
            // The slot is reused by the next element.
            memset(entry, 0, sizeof(*entry));
            continue;
        }
        entry->actionCode = code;
        ReadAttributes(doc.get(), node, entry);
        ++count;
    }
    pList->count = static_cast<int>(count);
    return 0;
}

extern "C" void VELSDiskParseEnumFree(DISK_ACTION_ENTRY_LIST *pList) {
    if (pList == nullptr) {
        VELSHW_LOG_ERR("argument fail");
        return;
    }
    free(pList->pEntries);
    pList->pEntries = nullptr;
    pList->count = 0;
}
