// Steps of this library whose library functions are not built yet: each logs that it is
// missing and answers as its caller expects when there is nothing to report.
#include "updt_compat_internal.h"
#include "updt_log.h"

namespace updt::compat {

std::string DriveFirmwareWarning(const Messages &, int) {
    UPDT_LOG_ERR("VELSDriveBundleVelsDriveEnum is not available yet");
    return "";
}

} // namespace updt::compat
