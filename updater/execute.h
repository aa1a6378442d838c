// The shell helper's failure report, for commands that run as argument vectors in place of the
// shell line that the log shows.
#pragma once

namespace updt {

// result: what running `shown` gave (0 success, else an exit status or -1). Logs
// UPDTExecute's "failed to execute cmd=[shown], ret = result" line when it is not 0; gives 0
// or -1 as UPDTExecute does.
int ExecuteResult(const char *shown, int result);

} // namespace updt
