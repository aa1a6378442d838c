/*
 * Wraps the POSIX and stream calls that tests use to build fixture trees and read them back. A
 * failed open, write or close while writing becomes an exception through one errno helper, so
 * nothing may change errno before that helper runs. The directory and line readers give empty
 * results for a path they cannot open, whereas the whole-file reader throws.
 */
#include "support/files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vels::test {

void ThrowErrno(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void MkdirP(const std::string &path, mode_t mode) {
    // Starts at 1 to skip a leading slash: "/a/b" makes "/a" at 2 and "/a/b" at 4. An empty path
    // makes nothing.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            ThrowErrno("mkdir " + part);
    }
}

void WriteFile(const std::string &path, const std::string &content, mode_t mode) {
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MkdirP(path.substr(0, slash));
    // The mode counts only when open creates the file. O_NOFOLLOW refuses a symlink as the last
    // component, though parent directories may be links.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        ThrowErrno("open " + path);
    size_t done = 0;
    // write may accept fewer bytes than asked, so the loop resumes at done.
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // close may overwrite errno, which ThrowErrno reads.
            int saved = errno;
            close(fd);
            errno = saved;
            ThrowErrno("write " + path);
        }
        done += static_cast<size_t>(n);
    }
    fchmod(fd, mode); // the umask must not change what the test asked for
    if (close(fd) != 0)
        ThrowErrno("close " + path);
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        ThrowErrno("open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string &path) {
    struct stat st;
    // lstat makes a dangling symlink count as existing.
    return lstat(path.c_str(), &st) == 0;
}

void WriteSettings(const std::string &path,
                   const std::vector<std::pair<std::string, std::string>> &entries, mode_t mode) {
    std::string text;
    for (const auto &[key, value] : entries)
        text += key + "=\"" + value + "\"\n";
    WriteFile(path, text, mode);
}

std::vector<std::string> ReadLines(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadFd(int fd) {
    std::string out;
    char buf[65536];
    // The descriptor's offset is moved, and is left where reading stopped.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

std::vector<std::string> ListDir(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting keeps comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> ReadDirFiles(const std::string &dir) {
    std::map<std::string, std::string> files;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return files;
    while (dirent *e = readdir(d)) {
        std::string path = dir + "/" + e->d_name;
        struct stat st {};
        // Directories, including "." and "..", fail this check, as do links.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files[e->d_name] = ReadFile(path);
    }
    closedir(d);
    return files;
}

TempDir::TempDir(const std::string &prefix) {
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp fills in the X's in place, so path_ is taken afterwards.
    if (mkdtemp(tmpl.data()) == nullptr)
        ThrowErrno("mkdtemp " + tmpl);
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

} // namespace vels::test
