// Stand-in for a device driver that this machine lacks (the maker's BIOS device, the maker's
// own flash ioctls): a one-file FUSE mount over a regular file in the sandbox's /dev that
// records every ioctl and answers it as the test scripted.
//
//   vels-devicefile NODE STATEDIR [BACKING]
//
// NODE is the empty regular file to mount over ("/dev/velsbios"). Every ioctl appends one line
// "<cmd as %08X>\t<bytes in hex>" to STATEDIR/calls.log: the bytes the caller handed in (for a
// command of STATEDIR/<cmd>.ptr: the N bytes its argument points to). Then, per command:
//   <cmd>.errno   fail it with this errno;
//   <cmd>.reply   bytes copied out to the caller (zero-padded; for a .ptr command, to where
//                 its argument points);
//   <cmd>.result  the value the ioctl returns (default 0).
// Read and write go to BACKING when given (the contents of a flash device), else read nothing
// and swallow what is written; STATEDIR/write.errno fails every write with that errno. The stand-in
// writes STATEDIR/ready once it is mounted and ends on SIGTERM, unmounting.
#define FUSE_USE_VERSION 35
#include <fuse3/fuse_lowlevel.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

std::string gState;
int gBacking = -1;

std::string CmdName(unsigned cmd) {
    char name[16];
    snprintf(name, sizeof(name), "%08X", cmd);
    return name;
}

bool ReadSmall(const std::string &path, std::string *out) {
    FILE *f = fopen(path.c_str(), "re");
    if (f == nullptr)
        return false;
    out->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        out->append(buf, n);
    fclose(f);
    return true;
}

long ReadNumber(const std::string &path, long fallback) {
    std::string text;
    if (!ReadSmall(path, &text))
        return fallback;
    return strtol(text.c_str(), nullptr, 0);
}

void Log(unsigned cmd, const void *data, size_t size) {
    std::string line = CmdName(cmd) + "\t";
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        char hex[3];
        snprintf(hex, sizeof(hex), "%02x", p[i]);
        line += hex;
    }
    line += "\n";
    int fd = open((gState + "/calls.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }
}

// The backing's length: a file's size, or how far a device (a real flash partition) seeks.
off_t BackingSize() {
    struct stat st {};
    if (gBacking < 0 || fstat(gBacking, &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    off_t end = lseek(gBacking, 0, SEEK_END);
    return end < 0 ? 0 : end;
}

struct stat Attr() {
    struct stat st {};
    st.st_ino = FUSE_ROOT_ID;
    st.st_mode = S_IFREG | 0666;
    st.st_nlink = 1;
    st.st_size = BackingSize();
    return st;
}

void GetAttr(fuse_req_t req, fuse_ino_t, fuse_file_info *) {
    struct stat st = Attr();
    fuse_reply_attr(req, &st, 0);
}

// A flash device keeps its size: truncation on open is ignored.
void SetAttr(fuse_req_t req, fuse_ino_t, struct stat *, int, fuse_file_info *) {
    struct stat st = Attr();
    fuse_reply_attr(req, &st, 0);
}

void Open(fuse_req_t req, fuse_ino_t, fuse_file_info *fi) {
    fi->direct_io = 1;
    fuse_reply_open(req, fi);
}

void Read(fuse_req_t req, fuse_ino_t, size_t size, off_t off, fuse_file_info *) {
    std::vector<char> buf(size);
    ssize_t n = gBacking >= 0 ? pread(gBacking, buf.data(), size, off) : 0;
    if (n < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_buf(req, buf.data(), static_cast<size_t>(n));
}

void Write(fuse_req_t req, fuse_ino_t, const char *buf, size_t size, off_t off, fuse_file_info *) {
    if (long err = ReadNumber(gState + "/write.errno", 0); err > 0) {
        fuse_reply_err(req, static_cast<int>(err));
        return;
    }
    if (gBacking < 0) {
        fuse_reply_write(req, size);
        return;
    }
    off_t end = BackingSize();
    if (off >= end) {
        fuse_reply_err(req, ENOSPC);
        return;
    }
    size_t room = static_cast<size_t>(end - off);
    ssize_t n = pwrite(gBacking, buf, size < room ? size : room, off);
    if (n < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_write(req, static_cast<size_t>(n));
}

void Ioctl(fuse_req_t req, fuse_ino_t, unsigned int cmd, void *arg, fuse_file_info *, unsigned,
           const void *in_buf, size_t in_bufsz, size_t out_bufsz) {
    const std::string base = gState + "/" + CmdName(cmd);
    long pointed = ReadNumber(base + ".ptr", 0);
    pid_t caller = fuse_req_ctx(req)->pid;
    if (pointed > 0) {
        std::vector<char> data(static_cast<size_t>(pointed));
        iovec local{data.data(), data.size()};
        iovec remote{arg, data.size()};
        if ((_IOC_DIR(cmd) & _IOC_WRITE) &&
            process_vm_readv(caller, &local, 1, &remote, 1, 0) != pointed) {
            fuse_reply_err(req, EFAULT);
            return;
        }
        Log(cmd, data.data(), (_IOC_DIR(cmd) & _IOC_WRITE) ? data.size() : 0);
    } else {
        Log(cmd, in_buf, in_bufsz);
    }
    long err = ReadNumber(base + ".errno", 0);
    if (err > 0) {
        fuse_reply_err(req, static_cast<int>(err));
        return;
    }
    int result = static_cast<int>(ReadNumber(base + ".result", 0));
    std::string reply;
    bool replies = ReadSmall(base + ".reply", &reply);
    if (pointed > 0) {
        if (replies && (_IOC_DIR(cmd) & _IOC_READ)) {
            reply.resize(static_cast<size_t>(pointed), '\0');
            iovec local{reply.data(), reply.size()};
            iovec remote{arg, reply.size()};
            if (process_vm_writev(caller, &local, 1, &remote, 1, 0) != pointed) {
                fuse_reply_err(req, EFAULT);
                return;
            }
        }
        fuse_reply_ioctl(req, result, nullptr, 0);
        return;
    }
    std::string out(static_cast<const char *>(in_buf), in_bufsz);
    if (replies)
        out = reply;
    out.resize(out_bufsz, '\0');
    fuse_reply_ioctl(req, result, out_bufsz > 0 ? out.data() : nullptr, out_bufsz);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s NODE STATEDIR [BACKING]\n", argv[0]);
        return 2;
    }
    gState = argv[2];
    if (argc == 4) {
        gBacking = open(argv[3], O_RDWR | O_CLOEXEC);
        if (gBacking < 0) {
            perror(argv[3]);
            return 1;
        }
    }
    fuse_lowlevel_ops ops{};
    ops.getattr = GetAttr;
    ops.setattr = SetAttr;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.ioctl = Ioctl;
    char prog[] = "vels-devicefile";
    char opt[] = "-o";
    char opts[] = "allow_other,fsname=vels-devicefile,subtype=standin";
    char *fargv[] = {prog, opt, opts, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, fargv);
    fuse_session *se = fuse_session_new(&args, &ops, sizeof(ops), nullptr);
    if (se == nullptr)
        return 1;
    if (fuse_set_signal_handlers(se) != 0 || fuse_session_mount(se, argv[1]) != 0) {
        fuse_session_destroy(se);
        return 1;
    }
    int ready = open((gState + "/ready").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (ready >= 0)
        close(ready);
    int rc = fuse_session_loop(se);
    fuse_session_unmount(se);
    fuse_remove_signal_handlers(se);
    fuse_session_destroy(se);
    return rc == 0 ? 0 : 1;
}
