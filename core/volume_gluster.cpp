// The cluster file-system package: its settings, the unit's role and the bricks on volumes.
#include "vlibc_log.h"
#include "vlibc_paths.h"

#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/list.h>
#include <vlibc/volume.h>

#include <cstdlib>
#include <cstring>

extern "C" int VLIBGlusterConfGet(const char *szKey, char *szBuf, int cbBuf) {
    // The buffer is cleared below, so a missing one is refused like a missing key.
    if (szKey == nullptr || szBuf == nullptr || cbBuf <= 0) {
        VLIBC_LOG_ERR("Bad Parameter");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (VLIBCFileExist(VLIBC_PATH_GLUSTER_CONF) != 1)
        return 0;
    memset(szBuf, 0, static_cast<size_t>(cbBuf));
    return VLIBCFileGetKeyValue(VLIBC_PATH_GLUSTER_CONF, szKey, szBuf, cbBuf, 0);
}

extern "C" int VLIBGlusterRoleGet(void) {
    char role[8];
    int rc = VLIBGlusterConfGet("role", role, sizeof(role));
    if (rc <= 0)
        return rc;
    long v = strtol(role, nullptr, 10);
    return v >= 1 && v <= 15 ? static_cast<int>(v) : 0;
}

extern "C" int VLIBGlusterJoinedRoleGet(void) {
    if (VLIBCFileCheckKeyValue(VLIBC_PATH_VELSINFO_RUNTIME_CONF, "join_vxo_cms", "yes") != 1)
        return 0;
    char id[64];
    int rc = VLIBGlusterConfGet("gluster_id", id, sizeof(id));
    if (rc <= 0)
        return rc;
    return VLIBGlusterRoleGet();
}

extern "C" int VLIBGlusterIdGet(char *szBuf, int cbBuf) {
    int role = VLIBGlusterJoinedRoleGet();
    if (role <= 0)
        return role;
    if (szBuf == nullptr || cbBuf < 64) {
        VLIBC_LOG_ERR("Bad Parameter");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    return VLIBGlusterConfGet("gluster_id", szBuf, cbBuf);
}

extern "C" int VLIBGlusterRoleHas(int mask) {
    int role = VLIBGlusterJoinedRoleGet();
    if (role <= 0)
        return role;
    return (role & mask) != 0 ? 1 : 0;
}

extern "C" int VLIBGlusterIsStorageNode(void) {
    return VLIBGlusterRoleHas(GLUSTER_ROLE_STORAGE_NODE);
}

extern "C" int VLIBVolumeIsUsedByGlusterfs(const char *szPath) {
    if (szPath == nullptr) {
        VLIBC_LOG_ERR("Bad Parameter.");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    int storage = VLIBGlusterIsStorageNode();
    if (storage < 0) {
        VLIBC_LOG_ERR("Failed to check storage node of glusterservice.");
        return -1;
    }
    if (storage == 0)
        return 0;
    VOLUME_ROOT_INFO root{};
    if (VLIBVolumePathRootGet(szPath, &root) != 0)
        return -1;
    if (!(root.kind == VOLUME_KIND_INTERNAL ||
          (root.kind == VOLUME_KIND_X && VLIBCConfSupportDualHead() == 1)))
        return 0;
    VLIBSZLIST *list = VLIBCSzListAlloc(LIST_MIN_SIZE);
    if (list == nullptr) {
        VLIBC_LOG_ERR("Failed to alloc list.");
        return -1;
    }
    int count = VLIBCFileEnumDir(root.szRoot, "@brick", &list, 0);
    VLIBCSzListFree(list);
    return count > 0 ? 1 : count;
}
