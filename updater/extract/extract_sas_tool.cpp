// The SAS firmware tool of an update, put on the volume in place of an older copy.
#include <updt/updater.h>
#include <vlibc/proc.h>

#include <string>

#include "execute.h"
#include "extract_internal.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace updt {

namespace {

constexpr const char *kSasTool = "sas_fw_upgrade_tool";

} // namespace

void ReplaceSasTool(const char *updateDir, SasToolBy how) {
    const std::string source = std::string(updateDir) + "/" + kSasTool;
    if (!Exists(source))
        return;
    const std::string target = std::string(gUPDTVolumePath) + "/" + kSasTool;
    if (EntryExists(target) && Command(UPDT_TOOL_RM, {"-rf", target}).Run(PROC_FORK_STD) != 0)
        UPDT_LOG_ERR("remove %s fail [%m]", target.c_str());
    const Command put = how == SasToolBy::Move ? Command(UPDT_TOOL_MV, {"-f", source, target})
                                               : Command(UPDT_TOOL_CP, {"-rf", source, target});
    if (put.Execute() != 0)
        UPDT_LOG_ERR("%s fail.", put.Text().c_str());
}

} // namespace updt
