// VELSHwVersionGet: the unit's hardware version from the kernel, without its "-j" suffix.
#include <velshw/system.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "velshw_paths.h"
#include "velshw_system_internal.h"
#include "velshw_under_root.h"

int velshw::system::HwVersionGet(char *buffer, int length, const char *root) {
    if (buffer == nullptr || length <= 0) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd(open(UnderRoot(root, VELSHW_PATH_HW_VERSION).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return -1;
    }
    char text[256] = {};
    ssize_t n = read(fd.get(), text, sizeof(text) - 1);
    fd.reset();
    if (n < 0) {
        VLIBC_ERR_SET(ERR_READ_FAILED);
        return -1;
    }
    text[strcspn(text, "\n")] = '\0';
    if (char *cut = strstr(text, "-j"))
        *cut = '\0';
    snprintf(buffer, static_cast<size_t>(length), "%s", text);
    return 0;
}

extern "C" int VELSHwVersionGet(char *buffer, int length) {
    return velshw::system::HwVersionGet(buffer, length, "/");
}
