/* Files of the appliance that more than one library reads or writes: one name for each, so that
 * the libraries cannot drift apart. Each library's own paths stay in its paths header. */
#ifndef VLIBC_SYSTEM_PATHS_H
#define VLIBC_SYSTEM_PATHS_H

/* The model's settings (key=value lines) and their run-time twin. */
#define VLIBC_PATH_VELSINFO_CONF "/etc.defaults/velsinfo.conf"
#define VLIBC_PATH_VELSINFO_RUNTIME_CONF "/etc/velsinfo.conf"

/* The running system's version record ("buildnumber", "smallfixnumber", "base", "nano", ...). */
#define VLIBC_PATH_VERSION "/etc.defaults/VERSION"

/* Where a boot partition is mounted while the update patches it; the key vault lies there. */
#define VLIBC_PATH_BOOT_MOUNT "/tmp/bootmnt"

#endif
