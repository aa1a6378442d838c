// The pieces of the pre-check: the message table, the verdict file, the checks and their
// outcome.
#pragma once

#include <updt/info.h>

#include <string>
#include <vector>

namespace updt::compat {

// The update's message table in one language.
class Messages {
  public:
    explicit Messages(std::string path) : path_(std::move(path)) {}
    // The text of key as a buffer of size bytes holds it; empty (and logged) when the table
    // lacks it or the text does not fit.
    std::string Text(const char *key, size_t size) const;

  private:
    std::string path_;
};

// A table's text with its "%s" places filled from args in order. The text is never used as a
// format: other '%' signs stay as they are ("%%" gives "%"), missing arguments leave "%s".
std::string Fill(const std::string &text, const std::vector<std::string> &args);

// A language code that may name a table directory: letters only, 1 to 7 of them.
bool LanguageIsValid(const char *language);

// key="value" into the verdict file; a failure is logged and the run goes on.
void ReasonSet(const char *key, const std::string &value);

// text cut to size - 1 bytes, as a buffer of size bytes would hold it.
std::string Cut(const std::string &text, size_t size);

// The outcome of the blocking checks: go on, or stop with this result.
struct Stop {
    bool stop = false;
    int result = 0;
};

Stop BlockingChecks(const Messages &m);

// The warning slots, in the order the reason joins them.
struct Warnings {
    std::string packages, space, tabulon, firmware, vmm;
};
// 0, or 62 when the run must fail (the update's version record cannot be read).
int WarningChecks(const Messages &m, const std::string &updateDir, Warnings &w);

// "%s<br>" of the text of key.
std::string Paragraph(const Messages &m, const char *key, size_t size);

// The free-space warning's test; 0 enough room or only external volumes, -1 warn.
int CheckPackageSizeFullVolume(const UPDT_PATCH_INFO &patch);

// Installs the newer disk compatibility databases shipped in the update and returns the
// drive firmware warning ("" when none, or when the update ships no database).
std::string DiskDatabaseRefresh(const Messages &m, const std::string &updateDir, int patchBuild);

// The warning for the maker's own drives whose firmware the update's build does not accept:
// "%s<br>" of its text for the first such drive, "" when there is none.
std::string DriveFirmwareWarning(const Messages &m, int patchBuild);

// Intermediate version the running version code must pass through first.
const char *RequiredVersion(int versionCode);

} // namespace updt::compat
