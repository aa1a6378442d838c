// The pre-check run with -p: the blocking checks, then the warnings, then the verdict for the
// upgrade machinery in "/tmp/customized_reason" and the exit status.
#include <updt/compat.h>
#include <updt/updater.h>
#include <velsha/ha.h>
#include <vlibc/error.h>

#include "updt_compat_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vlibc/owners.hpp>

namespace {

constexpr int kVerdict = 62;

} // namespace

extern "C" int UPDTCheckUpgradeCompat(void) {
    using namespace updt::compat;
    if (HAIsRunning() > 0 && HAIsRoleActive() <= 0)
        return 0;
    vlibc::FreePtr<char> forTable(strdup(gUPDTProgramPath));
    vlibc::FreePtr<char> forUpdate(strdup(gUPDTProgramPath));
    if (!forTable || !forUpdate) {
        UPDT_LOG_ERR("Failed to strdup, err=%m");
        return kVerdict;
    }
    const std::string updateDir = dirname(forUpdate.get());
    char table[1024];
    snprintf(table, sizeof table, UPDT_FMT_MESSAGE_TABLE, dirname(forTable.get()), gUPDTLanguage);
    unlink(UPDT_PATH_CUSTOMIZED_REASON);
    // The language comes from the command line: it names a directory of the update only when
    // it cannot lead out of it.
    struct stat st;
    if (!LanguageIsValid(gUPDTLanguage) || stat(table, &st) != 0 || !S_ISREG(st.st_mode)) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        UPDT_LOG_ERR("Failed to get strings! %s" VLIBC_ERR_FMT, table, VLIBC_ERR_ARGS);
        return kVerdict;
    }
    const Messages m(table);
    Stop s = BlockingChecks(m);
    if (s.stop)
        return s.result;
    Warnings w;
    if (WarningChecks(m, updateDir, w) != 0)
        return kVerdict;
    const std::string reason = Cut(w.packages + w.space + w.tabulon + w.firmware + w.vmm, 8192);
    ReasonSet("leading_note", m.Text("must_read_description_short", 1024));
    ReasonSet("can_continue", "yes");
    ReasonSet("reason", reason);
    if (reason.empty())
        return 0;
    UPDT_LOG_ERR("Inform user or block update flow");
    return kVerdict;
}
