// Every fixed path of the core support library.
#pragma once

#define VLIBC_PATH_VELSINFO_CONF "/etc.defaults/velsinfo.conf"
#define VLIBC_PATH_VERSION "/etc.defaults/VERSION"
