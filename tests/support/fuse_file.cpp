// Serves a single regular file from user space through libfuse's low-level API. The constructor
// mounts a session over the path and starts one thread that runs the callbacks; the destructor
// ends the mount and joins that thread. Each open gets a handle with its own buffers: opening
// fills the output from the read handler, writes gather in the input, and the flush at close
// passes them to the write handler. Handlers run on the loop thread, so state they share with the
// test needs its own lock.
#define FUSE_USE_VERSION 35
#include "support/fuse_file.h"

#include <fuse3/fuse_lowlevel.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "support/kernel.h"

namespace vels::test {

namespace {

constexpr const char *kFuseDev = "/dev/fuse";

// The sandbox's /dev has no fuse node unless a test makes one.
bool EnsureFuseNode() {
    struct stat st;
    if (stat(kFuseDev, &st) == 0)
        return S_ISCHR(st.st_mode);
    // 10:229 is the device number Linux gives FUSE. A refused mknod returns false, which callers
    // report as a missing device.
    return mknod(kFuseDev, S_IFCHR | 0666, makedev(10, 229)) == 0;
}

} // namespace

// The session keeps a raw pointer to this object, so it must stay at one address and outlive the
// loop thread.
struct FuseFile::Impl {
    std::string path;
    Handlers handlers;
    struct fuse_session *session = nullptr;
    std::thread loop;
    std::mutex mutex;
    uint64_t nextFh = 1;
    struct Open {
        std::string in;  // what the descriptor wrote
        std::string out; // what it reads
    };
    // Entries live from OpenFile to Release. The mutex is let go before a handler is called.
    std::map<uint64_t, Open> opens;

    static Impl *Of(fuse_req_t req) { return static_cast<Impl *>(fuse_req_userdata(req)); }

    // The mount's root is itself a regular file, which lets it cover a file. The size stays 0,
    // whatever the read handler returns.
    static void Attr(struct stat *st) {
        memset(st, 0, sizeof(*st));
        st->st_ino = FUSE_ROOT_ID;
        st->st_mode = S_IFREG | 0666;
        st->st_nlink = 1;
    }

    static void GetAttr(fuse_req_t req, fuse_ino_t, struct fuse_file_info *) {
        struct stat st;
        Attr(&st);
        // A timeout of 0 keeps the kernel from caching the attributes.
        fuse_reply_attr(req, &st, 0);
    }

    // Accepts a chmod or truncation without changing anything, so opening with O_TRUNC works.
    static void SetAttr(fuse_req_t req, fuse_ino_t, struct stat *, int, struct fuse_file_info *) {
        struct stat st;
        Attr(&st);
        fuse_reply_attr(req, &st, 0);
    }

    static void OpenFile(fuse_req_t req, fuse_ino_t, struct fuse_file_info *fi) {
        Impl *self = Of(req);
        Open open;
        // The content is fixed here, so later reads through this handle see one consistent answer.
        if ((fi->flags & O_ACCMODE) != O_WRONLY && self->handlers.read)
            open.out = self->handlers.read();
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            fi->fh = self->nextFh++;
            self->opens[fi->fh] = std::move(open);
        }
        // Without direct_io the kernel would trust the reported size of 0 and reads would end at
        // once.
        fi->direct_io = 1;
        fi->keep_cache = 0;
        fuse_reply_open(req, fi);
    }

    static void Read(fuse_req_t req, fuse_ino_t, size_t size, off_t off,
                     struct fuse_file_info *fi) {
        Impl *self = Of(req);
        std::string part;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            const std::string &out = self->opens[fi->fh].out;
            // For 9 bytes of content, a read at 0 gives all 9 and the next at 9 gives none, which
            // is end of file.
            if (off >= 0 && size_t(off) < out.size())
                part = out.substr(size_t(off), size);
        }
        fuse_reply_buf(req, part.data(), part.size());
    }

    static void Write(fuse_req_t req, fuse_ino_t, const char *buf, size_t size, off_t,
                      struct fuse_file_info *fi) {
        Impl *self = Of(req);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            // Offsets are ignored: data is joined in order of arrival.
            self->opens[fi->fh].in.append(buf, size);
        }
        fuse_reply_write(req, size);
    }

    // The close of a descriptor: its writes become one command.
    static void Flush(fuse_req_t req, fuse_ino_t, struct fuse_file_info *fi) {
        Impl *self = Of(req);
        std::string written;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            // Each close of a duplicated descriptor flushes too; emptying the buffer keeps a
            // command from being delivered twice.
            written.swap(self->opens[fi->fh].in);
        }
        int rc = 0;
        if (!written.empty() && self->handlers.write)
            rc = self->handlers.write(written);
        // libfuse wants positive errors: a handler's -EIO is sent as EIO, and close fails with it.
        fuse_reply_err(req, rc < 0 ? -rc : 0);
    }

    // Comes once the last descriptor for the open is gone. Its result does not reach close, so
    // write errors are reported in Flush.
    static void Release(fuse_req_t req, fuse_ino_t, struct fuse_file_info *fi) {
        Impl *self = Of(req);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->opens.erase(fi->fh);
        }
        fuse_reply_err(req, 0);
    }

    static void Ioctl(fuse_req_t req, fuse_ino_t, unsigned int cmd, void *, struct fuse_file_info *,
                      unsigned, const void *, size_t, size_t outSize) {
        Impl *self = Of(req);
        if (!self->handlers.ioctl) {
            fuse_reply_err(req, ENOTTY);
            return;
        }
        // Zero-filled, so bytes the handler leaves alone reach the caller as zeros.
        std::string out(outSize, '\0');
        const int rc = self->handlers.ioctl(cmd, out.data(), out.size());
        if (rc < 0)
            fuse_reply_err(req, -rc);
        else
            fuse_reply_ioctl(req, 0, out.data(), out.size());
    }
};

std::string FuseFile::Unavailable() {
    if (access("/.vels-sandbox", F_OK) != 0)
        return "FUSE files are mounted only inside the appliance sandbox";
    if (!EnsureFuseNode())
        return "no FUSE device (/dev/fuse) on this machine";
    // The kernel may still refuse the mount (a container without the FUSE file system).
    static const std::string refused = [] {
        try {
            // Mounted once per process; the static keeps the outcome for later calls.
            FuseFile probe("/tmp/.vels-fuse-probe", Handlers{});
        } catch (const std::exception &e) {
            return std::string("FUSE mounts refused here: ") + e.what();
        }
        // The probe was unmounted when the try block ended, so this removes the plain file
        // beneath.
        unlink("/tmp/.vels-fuse-probe");
        return std::string();
    }();
    return refused;
}

FuseFile::FuseFile(const std::string &path, Handlers handlers) : impl_(new Impl) {
    RequireSandboxOrThrow("FuseFile");
    if (!EnsureFuseNode())
        throw std::runtime_error("FuseFile: no /dev/fuse");
    // A mount needs an existing target. Without O_TRUNC, content already there is kept.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("FuseFile: cannot create " + path);
    close(fd);
    impl_->path = path;
    impl_->handlers = std::move(handlers);
    static const struct fuse_lowlevel_ops ops = [] {
        struct fuse_lowlevel_ops o;
        memset(&o, 0, sizeof(o));
        o.getattr = Impl::GetAttr;
        o.setattr = Impl::SetAttr;
        o.open = Impl::OpenFile;
        o.read = Impl::Read;
        o.write = Impl::Write;
        o.flush = Impl::Flush;
        o.release = Impl::Release;
        o.ioctl = Impl::Ioctl;
        return o;
    }();
    char arg0[] = "vels-fuse-file";
    char *argv[] = {arg0, nullptr};
    struct fuse_args args = FUSE_ARGS_INIT(1, argv);
    impl_->session = fuse_session_new(&args, &ops, sizeof(ops), impl_.get());
    fuse_opt_free_args(&args);
    if (impl_->session == nullptr)
        throw std::runtime_error("FuseFile: fuse_session_new failed");
    if (fuse_session_mount(impl_->session, path.c_str()) != 0) {
        // Nothing is mounted yet, so destroying the session is enough.
        fuse_session_destroy(impl_->session);
        throw std::runtime_error("FuseFile: cannot mount over " + path);
    }
    struct fuse_session *session = impl_->session;
    // Starts last, once path and handlers are set, because callbacks read the handlers without the
    // lock.
    impl_->loop = std::thread([session] { fuse_session_loop(session); });
}

FuseFile::~FuseFile() {
    // Only sets a flag, which a loop blocked waiting for a request does not notice.
    fuse_session_exit(impl_->session);
    // The detached unmount ends the connection, which wakes the loop; the session's own
    // unmount then only closes the device.
    umount2(impl_->path.c_str(), MNT_DETACH);
    // The loop uses both session and handlers, so it must finish before either is destroyed.
    if (impl_->loop.joinable())
        impl_->loop.join();
    fuse_session_unmount(impl_->session);
    fuse_session_destroy(impl_->session);
}

} // namespace vels::test
