// Parsers of the disk-status debug values and of the SCT support probe's output.
#pragma once

#include <velshw/disk_status.h>

#include <string>
#include <vector>

namespace velshw {

// "smart_info": items separated by ";" of the form "#a, b, c, d" (each at most 31 characters)
// into a new list in *ppHead (null for no item). 0, or -1 (ERR_OUT_OF_MEMORY, nothing kept).
int DebugSmartInfoParse(const char *szValue, DISK_DEBUG_SMART_INFO **ppHead);

// A decimal value that fits an int, with nothing after it but blanks. False otherwise.
bool DebugIntParse(const char *szValue, int *pOut);

// Reads the probe tool's output line by line: after the line holding "Response for IDENTIFY
// DEVICE ATA", the first line whose offset (its first hexadecimal number) is above 198 holds
// identify word 206 as its eighth number; SCT is supported when its bit 0 is set.
class SctProbeParser {
  public:
    // Feeds one line; true once the answer is known.
    bool Feed(const char *line);
    int Answer() const { return answer_; }

  private:
    bool inResponse_ = false;
    bool done_ = false;
    int answer_ = 0;
};

} // namespace velshw
