// Strings out of the library's string lists and out of text read back from files and tools.
#pragma once

#include <vlibc/list.h>

#include <string>
#include <vector>

namespace vels::test {

// The entries of a string list, in its order.
std::vector<std::string> Entries(const VLIBSZLIST *list);

// `s` without white space and NUL bytes at either end.
std::string Trim(const std::string &s);

// The value after the line that begins with `label` in a tool's report, trimmed ("" when no line
// begins so): "Serial Number:" in smartctl's output.
std::string LabelledField(const std::string &out, const std::string &label);

} // namespace vels::test
