// VLIBCFileSetKeyValue: set one key of a settings file.
#include "file_write_internal.h"
#include "settings_line.h"

#include <vlibc/error.h>
#include <vlibc/file_write.h>
#include <vlibc/owners.hpp>

#include <new>

using namespace vlibc::settings_write;

namespace {

// A file that does not exist yet is created with the one line (the umask applies). Exclusive
// creation follows no link and never opens a FIFO; what was created is removed again when the
// line cannot be written, so a failure leaves no file behind.
int CreateWithLine(const char *path, const std::string &line) {
    vlibc::UniqueFd fd(
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    FILE *fp = fdopen(fd.get(), "w");
    if (fp == nullptr) {
        fd.reset();
        unlink(path);
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    const int raw = fd.release(); // the stream owns it now
    bool ok = fwrite(line.data(), 1, line.size(), fp) == line.size();
    ok = fflush(fp) == 0 && ok;
    ok = fsync(raw) == 0 && ok;
    ok = fclose(fp) == 0 && ok;
    if (!ok) {
        unlink(path);
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    }
    return 1;
}

int SetKeyValue(const char *path, const char *key, const char *value, Form form) {
    const std::string newLine = FormatLine(form, key, value);
    Source src;
    bool missing = false;
    if (int err = src.Open(path, &missing); err != 0)
        return VLIBC_ERR_FAIL(err);
    if (missing)
        return CreateWithLine(path, newLine);

    TempFile tmp(path);
    if (int err = tmp.Create(); err != 0)
        return VLIBC_ERR_FAIL(err);
    bool replaced = false;
    std::string_view raw;
    while (src.Next(raw)) {
        bool ok = true;
        if (vlibc::settings::LineKeyMatches(src.Text(), key)) {
            // The first line of the key takes the new value; later ones are dropped.
            if (!replaced)
                ok = tmp.Write(newLine);
            replaced = true;
        } else {
            ok = tmp.Write(raw);
        }
        if (!ok)
            return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    }
    if (src.Failed())
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    if (!replaced && ((tmp.NeedsNewline() && !tmp.Write("\n")) || !tmp.Write(newLine)))
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    const struct stat &st = src.Stat();
    if (int err = tmp.Commit(st.st_uid, st.st_gid, st.st_mode); err != 0)
        return VLIBC_ERR_FAIL(err);
    return 1;
}

} // namespace

extern "C" int VLIBCFileSetKeyValue(const char *path, const char *key, const char *value,
                                    const char *format) {
    if (path == nullptr || key == nullptr || value == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (VLIBCFileCheckFormat(format) == 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // A key or value must never add lines to the file (nor a key read back as another).
    if (!IsWritableKey(key) || !IsWritableValue(value))
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        return SetKeyValue(path, key, value, *FormOf(format));
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
