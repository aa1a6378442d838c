// Small name tests: the index of an "sd" name, the name behind "/dev/", system disks.
#include <velshw/disk.h>

#include <cstring>

extern "C" const char *VELSDiskDevNameStrip(const char *szDisk) {
    if (szDisk == nullptr)
        return nullptr;
    return strncmp(szDisk, "/dev/", 5) == 0 ? szDisk + 5 : szDisk;
}

extern "C" int VELSDiskNameIndex(const char *szDisk) {
    const char *name = VELSDiskDevNameStrip(szDisk);
    if (name == nullptr || strncmp(name, "sd", 2) != 0)
        return -1;
    // "a" is 0, "z" 25, "aa" 26: the letters count in base 26 without a zero digit.
    long index = 0;
    int letters = 0;
    for (const char *p = name + 2; *p >= 'a' && *p <= 'z'; p++) {
        // Six letters exceed every disk the kernel names; more cannot be an index.
        if (++letters > 6)
            return -1;
        index = index * 26 + (*p - 'a' + 1);
    }
    return letters == 0 ? -1 : static_cast<int>(index - 1);
}

extern "C" int VELSDiskSysdClass(const char *szDevPath) {
    if (szDevPath == nullptr)
        return 0;
    return strstr(szDevPath, "sysd") != nullptr ? 1 : 2;
}

extern "C" int VELSDiskListIsSysdNode(const DISK_LIST *pNode) {
    if (pNode == nullptr || pNode->pDiskInfo == nullptr)
        return 1;
    return strstr(pNode->pDiskInfo->szPath, "sysd") != nullptr ? 1 : 0;
}
