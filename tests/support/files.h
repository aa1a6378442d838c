// Writing and reading fixture files. Failures throw std::system_error naming the path, which
// GoogleTest reports as a failed test.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vels::test {

// Throws std::system_error for errno, saying what failed ("open /etc/x").
[[noreturn]] void ThrowErrno(const std::string &what);

// Creates every missing directory of `path` (like mkdir -p).
void MkdirP(const std::string &path, mode_t mode = 0755);

// Writes `content` to `path` (creating its parent directories), replacing the file.
void WriteFile(const std::string &path, const std::string &content, mode_t mode = 0644);

// The whole file; throws when it cannot be read.
std::string ReadFile(const std::string &path);

bool FileExists(const std::string &path);

// Writes a settings file: one key="value" line per entry, in order.
void WriteSettings(const std::string &path,
                   const std::vector<std::pair<std::string, std::string>> &entries,
                   mode_t mode = 0644);

// The lines of a text file without their line ends (empty when the file is missing).
std::vector<std::string> ReadLines(const std::string &path);

// Everything an open descriptor reads from the start of its file.
std::string ReadFd(int fd);

// The names in a directory without "." and "..", sorted (empty when it cannot be read).
std::vector<std::string> ListDir(const std::string &dir);

// The regular files of a directory (not below it, links not followed): name -> content.
std::map<std::string, std::string> ReadDirFiles(const std::string &dir);

// A fresh directory made with mkdtemp under /tmp, removed with its contents at the end.
class TempDir {
  public:
    explicit TempDir(const std::string &prefix = "vels-test");
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    ~TempDir();
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

} // namespace vels::test
