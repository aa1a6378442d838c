// The user message of a refused update ("extramsg" of the message file).
#pragma once

namespace updt {

// Sets "extramsg" of the message file to text; a failure is logged and otherwise ignored.
void WriteExtraMsg(const char *text);

} // namespace updt
