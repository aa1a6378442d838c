// The script that dumps the database of an old system before its update.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vlibc/owners.hpp>

#include "road.h"

namespace updt {

// Every line ends in a blank and a line feed.
const char kPgsqlDumpScript[] =
    "#!/bin/sh \n"
    "_PGDATA=/var/services/pgsql \n"
    "PGDATA=$(/usr/bin/readlink -f ${_PGDATA}) \n"
    "if [ -f /usr/vels/etc.defaults/rc.sysv/S20pgsql.sh ]; then \n"
    "  PGSQL_SCRIPT=/usr/vels/etc.defaults/rc.sysv/S20pgsql.sh \n"
    "else \n"
    "  PGSQL_SCRIPT=/usr/vels/etc.defaults/rc.sysv/pgsql.sh \n"
    "fi \n"
    "${PGSQL_SCRIPT} start \n"
    "/usr/bin/pg_dumpall -U postgres --disable-triggers -f ${PGDATA}/pgsql-32bit.sql > "
    "${PGDATA}/pg_upgrade_dump.log 2>&1 \n"
    "${PGSQL_SCRIPT} stop \n";
const std::size_t kPgsqlDumpScriptSize = sizeof(kPgsqlDumpScript) - 1;

int WritePgsqlDumpScript(const char *path) {
    // Root runs this file: never write through a link or into a file someone else made.
    if (unlink(path) != 0 && errno != ENOENT)
        return -1;
    vlibc::UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd)
        return -1;
    std::string_view rest(kPgsqlDumpScript, kPgsqlDumpScriptSize);
    while (!rest.empty()) {
        ssize_t n = write(fd.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int saved = errno;
            fd.reset();
            errno = saved;
            return -1;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd.Close() == 0 ? 0 : -1;
}

} // namespace updt
