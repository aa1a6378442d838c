// M.2 adapter cards: which card holds an "nvc" device, its model name, and its configuration.
// The adapter-card configuration is a settings file with one section per card model name,
// holding the card's PCI id ("pci_id", vendor:device in hexadecimal), its model number
// ("model") and its capabilities ("sup_sata"). A device sits on a card when a PCI device on the
// path of its sysfs directory has the card's id; the nearest such device wins.
#include <velshw/disk.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "velshw_disk_internal.h"
#include "velshw_paths.h"

namespace {

// "0x1b4b" -> "1b4b".
std::string PciIdPart(const std::string &dir, const char *file) {
    char line[32];
    if (velshw::FirstLineRead((dir + "/" + file).c_str(), line, sizeof(line)) != 0)
        return {};
    const char *p = strncmp(line, "0x", 2) == 0 ? line + 2 : line;
    std::string s(p);
    for (char &c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The section of the card that holds the device, or empty.
std::string CardSectionGet(const char *szDevPath) {
    if (szDevPath == nullptr)
        return {};
    char base[128];
    if (VELSDiskPartitionNumRemove(VELSDiskDevNameStrip(szDevPath), base, sizeof(base)) != 0)
        return {};
    std::string block = std::string(VELSHW_DIR_SYS_BLOCK) + "/" + velshw::LastComponent(base);
    vlibc::FreePtr<char> real(realpath(block.c_str(), nullptr));
    if (!real)
        return {};
    VLIBSZLIST *raw = VLIBCSzListAlloc(1024);
    if (raw == nullptr)
        return {};
    int n = VLIBCFileEnumSection(VELSHW_PATH_ADAPTER_CARDS, &raw);
    vlibc::SzListPtr sections(raw);
    if (n <= 0)
        return {};
    std::string dir(real.get());
    while (dir.size() > strlen(VELSHW_DIR_SYS_DEVICES)) {
        std::string vendor = PciIdPart(dir, "vendor");
        std::string device = PciIdPart(dir, "device");
        if (!vendor.empty() && !device.empty()) {
            std::string id = vendor + ":" + device;
            for (int i = 0; i < sections->count; i++) {
                const char *name = VLIBCSzListGet(sections.get(), i);
                char value[64];
                if (name != nullptr &&
                    VLIBCFileGetSectionValue(VELSHW_PATH_ADAPTER_CARDS, name, "pci_id", value,
                                             sizeof(value)) == 0 &&
                    strcasecmp(value, id.c_str()) == 0)
                    return name;
            }
        }
        dir.resize(dir.rfind('/'));
    }
    return {};
}

} // namespace

extern "C" int VELSM2AdapterCardModelGet(const char *szDevPath) {
    std::string section = CardSectionGet(szDevPath);
    if (section.empty())
        return M2_CARD_MODEL_NONE;
    char value[32];
    if (VLIBCFileGetSectionValue(VELSHW_PATH_ADAPTER_CARDS, section.c_str(), "model", value,
                                 sizeof(value)) != 0)
        return M2_CARD_MODEL_NONE;
    char *end = nullptr;
    long model = strtol(value, &end, 10);
    if (end == value || *end != '\0' || model < 0 || model > INT_MAX)
        return M2_CARD_MODEL_NONE;
    return static_cast<int>(model);
}

extern "C" int VELSM2AdapterCardModelNameGet(const char *szDevPath, char *szName, int cbName) {
    if (szDevPath == nullptr || szName == nullptr || cbName <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    std::string section = CardSectionGet(szDevPath);
    if (section.empty() || section.size() >= static_cast<size_t>(cbName))
        return VLIBC_ERR_FAIL(ERR_KEY_NOT_FOUND);
    memcpy(szName, section.c_str(), section.size() + 1);
    return 0;
}

extern "C" int VELSM2AdapterCardConfGet(const char *szModelName, const char *szKey) {
    if (szModelName == nullptr || szKey == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char value[32];
    if (VLIBCFileGetSectionValue(VELSHW_PATH_ADAPTER_CARDS, szModelName, szKey, value,
                                 sizeof(value)) != 0)
        return -1;
    return strcasecmp(value, "yes") == 0 ? 1 : 0;
}
