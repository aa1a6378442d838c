// A power cut at any write of a whole update, in the appliance VM on the appliance's own layout.
//
// Every write of one whole update to boot partition 2, to the system partition "/dev/md0" and
// to the volume is recorded with the kernel's "log-writes" target beneath each, and each state a
// power cut can leave is rebuilt from the starting images: after every logged entry (a disk
// without a write cache: each write is on the medium when it completes) and, among them, after
// each flush or FUA entry (a disk with a volatile write cache: only what a flush covered is
// there). Each state is checked as the next boot would find it: the file system checked (ext4
// after its journal is replayed, as mounting does), the boot images and the checksum lists read.
// Every state's verdict is printed beside it.
//
// Ordering between the logs and the updater: a watcher thread holds a fanotify permission mark
// on /tmp, so every open of the progress file waits until the watcher has set a mark in all
// three logs and read what the file holds. A mark sits after every flush that completed before
// it, so the mark set at the open whose write turned the file to "R" is exactly the durable
// state when success was reported, and nothing written later is counted. Between events the
// watcher sets a numbered tick mark in all logs about every millisecond: the clock by which the
// volume's state is read when the first old boot image is touched (the rollback copy must be
// whole there).
#include <gtest/gtest.h>

#include "support/appliance.h"
#include "support/files.h"
#include "support/log_writes.h"
#include "support/run.h"
#include "support/vm.h"

#include <updt/boot_patch.h>
#include <vlibc/owners.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/dm-ioctl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using vels::test::FileExists;
using vels::test::LogWrites;
using vels::test::LogWritesEntry;
using vels::test::MkdirP;
using vels::test::ReadFile;
using vels::test::RunProgram;
using vels::test::RunResult;

const std::string kUpd = vels::test::kUpdateDir;
constexpr const char *kWork = "/tmp/powercut";
constexpr const char *kProgress = "/tmp/update.progress";
constexpr const char *kVolume = "/volume1";
constexpr const char *kBackupDir = "velsb@ckup";
const std::vector<std::string> kImages = {"zImage", "rd.gz", "vender", "grub_cksum.vels"};

std::string Run(const std::vector<std::string> &argv) {
    RunResult r = RunProgram(argv);
    if (r.status != 0) {
        std::string line;
        for (const auto &a : argv)
            line += a + " ";
        throw std::runtime_error(line + "failed (" + std::to_string(r.status) + "): " + r.err);
    }
    return r.out.substr(0, r.out.find('\n'));
}

// --- The log-writes targets ------------------------------------------------------------------

// Sends "mark TEXT" to the target of device-mapper device `name`, as `dmsetup message` does.
bool DmMark(int control, const std::string &name, const std::string &text) {
    const std::string msg = "mark " + text;
    const size_t size = sizeof(dm_ioctl) + sizeof(dm_target_msg) + msg.size() + 1;
    std::vector<uint64_t> buf(size / sizeof(uint64_t) + 1, 0);
    auto *io = reinterpret_cast<dm_ioctl *>(buf.data());
    io->version[0] = DM_VERSION_MAJOR;
    io->data_size = static_cast<uint32_t>(buf.size() * sizeof(uint64_t));
    io->data_start = sizeof(dm_ioctl);
    snprintf(io->name, sizeof(io->name), "%s", name.c_str());
    auto *tm = reinterpret_cast<dm_target_msg *>(reinterpret_cast<char *>(io) + sizeof(dm_ioctl));
    memcpy(tm->message, msg.c_str(), msg.size() + 1);
    return ioctl(control, DM_TARGET_MSG, io) == 0;
}

// One recorded device: the device beneath, its starting image, its log and the target.
struct Recorded {
    std::string name;   // "boot2", "md0", "md2"
    std::string device; // the device beneath the target
    std::string fs;     // "vfat" or "ext4"
    std::string start, log, dm;
    LogWrites parsed;
    std::string raw;
};

std::string DmNode(const std::string &dm) {
    return "/dev/mapper/" + dm;
}

// Replaces the block node `node` by one of the target's device (the updater opens the nodes).
void PointNode(const std::string &node, const std::string &dm) {
    struct stat st {};
    if (stat(DmNode(dm).c_str(), &st) != 0)
        vels::test::ThrowErrno("stat " + DmNode(dm));
    unlink(node.c_str());
    if (mknod(node.c_str(), S_IFBLK | 0660, st.st_rdev) != 0)
        vels::test::ThrowErrno("mknod " + node);
}

void StartRecording(Recorded &r) {
    r.start = std::string(kWork) + "/" + r.name + ".start";
    r.log = std::string(kWork) + "/" + r.name + ".log";
    r.dm = "powercut-" + r.name;
    // A node of its own for the device beneath (the appliance's name is pointed at the target;
    // /tmp allows no device nodes).
    struct stat st {};
    const std::string node = "/dev/powercut-" + r.name + "-below";
    if (stat(r.device.c_str(), &st) != 0 || mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev) != 0)
        vels::test::ThrowErrno("node for " + r.device);
    r.device = node;
    Run({"cp", "--sparse=always", r.device, r.start});
    Run({"truncate", "-s", "384M", r.log});
    const std::string loop = Run({"losetup", "-f", "--show", r.log});
    const std::string sectors = Run({"blockdev", "--getsz", r.device});
    Run({"dmsetup", "create", r.dm, "--table",
         "0 " + sectors + " log-writes " + r.device + " " + loop});
}

// The log as written: up to its first hole (the log file is sparse, the log sequential).
void ReadLog(Recorded &r) {
    vlibc::UniqueFd fd(open(r.log.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        vels::test::ThrowErrno("open " + r.log);
    off_t end = lseek(fd.get(), 0, SEEK_HOLE);
    r.raw.resize(static_cast<size_t>(end));
    if (pread(fd.get(), r.raw.data(), r.raw.size(), 0) != end)
        vels::test::ThrowErrno("read " + r.log);
    r.parsed = vels::test::ParseLogWrites(r.raw);
}

// --- The watcher -------------------------------------------------------------------------------

class Watcher {
  public:
    explicit Watcher(std::vector<std::string> targets) : targets_(std::move(targets)) {
        control_.reset(open("/dev/mapper/control", O_RDWR | O_CLOEXEC));
        if (!control_)
            vels::test::ThrowErrno("open /dev/mapper/control");
        fan_.reset(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK,
                                 O_RDONLY | O_LARGEFILE | O_CLOEXEC));
        if (!fan_)
            vels::test::ThrowErrno("fanotify_init");
        if (fanotify_mark(fan_.get(), FAN_MARK_ADD | FAN_MARK_MOUNT, FAN_OPEN_PERM, AT_FDCWD,
                          "/tmp") != 0)
            vels::test::ThrowErrno("fanotify_mark /tmp");
        thread_ = std::thread([this] { Loop(); });
    }
    Watcher(const Watcher &) = delete;
    Watcher &operator=(const Watcher &) = delete;
    ~Watcher() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        fan_.reset(); // every open still waiting is allowed
    }
    // The progress file's content at each of its opens, by the mark set before it.
    std::vector<std::pair<std::string, std::string>> opens;
    std::string error;
    int ticks = 0;

  private:
    void MarkAll(const std::string &text) {
        for (const auto &t : targets_)
            if (!DmMark(control_.get(), t, text) && error.empty())
                error = "mark " + text + " on " + t + ": " + strerror(errno);
    }
    void Loop() {
        alignas(fanotify_event_metadata) char buf[8192];
        while (!stop_) {
            MarkAll("t" + std::to_string(++ticks));
            pollfd p{fan_.get(), POLLIN, 0};
            if (poll(&p, 1, 1) <= 0)
                continue;
            ssize_t n = read(fan_.get(), buf, sizeof(buf));
            auto *m = reinterpret_cast<fanotify_event_metadata *>(buf);
            for (; n > 0 && FAN_EVENT_OK(m, n); m = FAN_EVENT_NEXT(m, n)) {
                if (m->fd < 0)
                    continue;
                char link[PATH_MAX] = {};
                std::string proc = "/proc/self/fd/" + std::to_string(m->fd);
                ssize_t len = readlink(proc.c_str(), link, sizeof(link) - 1);
                if (len > 0 && std::string(link, static_cast<size_t>(len)) == kProgress) {
                    std::string mark = "p" + std::to_string(opens.size() + 1);
                    MarkAll(mark);
                    char text[64] = {};
                    ssize_t got = pread(m->fd, text, sizeof(text) - 1, 0);
                    opens.emplace_back(mark, std::string(text, got > 0 ? got : 0));
                }
                fanotify_response allow{m->fd, FAN_ALLOW};
                if (write(fan_.get(), &allow, sizeof(allow)) != sizeof(allow) && error.empty())
                    error = std::string("fanotify response: ") + strerror(errno);
                close(m->fd);
            }
        }
    }
    std::vector<std::string> targets_;
    vlibc::UniqueFd control_, fan_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// --- Rebuilt states ------------------------------------------------------------------------

// A file system image mounted read-only while the object lives.
class Mounted {
  public:
    Mounted(const std::string &image, const std::string &fs, const std::string &dir) : dir_(dir) {
        MkdirP(dir_);
        RunResult r = RunProgram(
            {"mount", "-t", fs, "-o", fs == "ext4" ? "ro,loop,noload" : "ro,loop", image, dir_});
        ok_ = r.status == 0;
        error_ = r.err;
    }
    Mounted(const Mounted &) = delete;
    Mounted &operator=(const Mounted &) = delete;
    ~Mounted() {
        if (ok_)
            RunProgram({"umount", dir_});
    }
    bool ok() const { return ok_; }
    const std::string &error() const { return error_; }
    std::string operator/(const std::string &name) const { return dir_ + "/" + name; }
    const std::string &dir() const { return dir_; }

  private:
    std::string dir_, error_;
    bool ok_ = false;
};

// A file's content, or why it cannot be read.
struct Content {
    bool readable = false;
    std::string data, why;
};
Content Read(const std::string &path) {
    Content c;
    if (!FileExists(path)) {
        c.why = "missing";
        return c;
    }
    try {
        c.data = ReadFile(path);
        c.readable = true;
    } catch (const std::exception &e) {
        c.why = "unreadable";
    }
    return c;
}

// Whether a line of fsck's answer is no finding: its banner, its summary, or the dirty flag
// that every vfat mounted when the power went carries (the check clears it, nothing else).
bool Benign(const std::string &line, const std::string &image) {
    for (const char *p : {"fsck.fat ", "e2fsck ", "Dirty bit is set.",
                          " Automatically removing dirty bit.", "Leaving filesystem unchanged."})
        if (line.rfind(p, 0) == 0)
            return true;
    return line.empty() || line.rfind(image + ": ", 0) == 0;
}

// fsck's verdict in a line: "clean" or its first findings; `clean` tells which.
std::string Verdict(const RunResult &r, const std::string &image, bool &clean) {
    std::string found, line;
    std::istringstream in(r.out + r.err);
    int lines = 0;
    bool dirty = false;
    while (std::getline(in, line)) {
        dirty = dirty || line.rfind("Dirty bit is set.", 0) == 0;
        if (Benign(line, image) || lines >= 3)
            continue;
        found += (lines++ ? " | " : "") + line;
    }
    clean = r.status == 0 || (r.status == 1 && dirty && lines == 0);
    if (clean)
        return dirty ? "clean (dirty flag set)" : "clean";
    return "status " + std::to_string(r.status) + ": " + found;
}

struct State {
    size_t prefix = 0; // entries [0, prefix) applied
    std::string what;  // the last entry applied
    bool durable_point = false;
    std::string fsck;
    bool clean = false;
    bool mountable = false;
    std::string images; // boot partition: each image old/new/other
    bool images_whole = true;
    bool all_old = true;
};

std::string Describe(const LogWritesEntry &e) {
    std::string s;
    if ((e.flags & vels::test::kLogFlush) != 0)
        s += "flush ";
    if ((e.flags & vels::test::kLogDiscard) != 0)
        s += "discard ";
    else if (e.nr_sectors > 0)
        s += "write " + std::to_string(e.nr_sectors) + "@" + std::to_string(e.sector) + " ";
    if ((e.flags & vels::test::kLogFua) != 0)
        s += "fua ";
    return s.empty() ? "-" : s.substr(0, s.size() - 1);
}

// What the update found and left, and every state rebuilt, taken once for every case.
struct PowerCut {
    bool ran = false;
    std::string setup_error;
    RunResult result;
    std::vector<Recorded> devices;
    std::vector<std::pair<std::string, std::string>> opens;
    std::string r_mark;                          // the mark set before the write of "R"
    std::map<std::string, Content> old_boot;     // boot partition 2 before the update
    std::map<std::string, std::string> new_boot; // the update's (checksum.vels: as written)
    std::string tar;                             // the update's root file system
    std::string volume_checksum;                 // the payload's line the update wrote
    std::map<std::string, std::vector<State>> states;
    // Findings of the checks, by rule.
    std::vector<std::string> unfaithful;  // a whole replay that is not the device's end
    std::vector<std::string> broken;      // a state fsck or mount refuses, an image neither
    std::vector<std::string> not_durable; // the state at "R" lacks what success reports
    std::vector<std::string> backup_late; // the rollback copy not durable before a touch
    std::string backup_report;
};
PowerCut g;

std::string StateName(const std::string &dev, const State &s) {
    return dev + " state " + std::to_string(s.prefix) + " (" + s.what + ")";
}

// The boot partition's images in a mounted state: each old, new or neither.
void CheckBootImages(const Mounted &m, State &s) {
    for (const std::string &name : [] {
             auto names = kImages;
             names.push_back("checksum.vels");
             return names;
         }()) {
        Content c = Read(m / name);
        std::string verdict;
        if (!c.readable) {
            verdict = c.why;
        } else if (g.old_boot[name].readable && c.data == g.old_boot[name].data) {
            verdict = "old";
        } else if (c.data == g.new_boot[name]) {
            verdict = "new";
        } else {
            verdict = "neither(" + std::to_string(c.data.size()) + " bytes)";
        }
        s.images += name + "=" + verdict + " ";
        s.images_whole = s.images_whole && (verdict == "old" || verdict == "new");
        s.all_old = s.all_old && verdict == "old";
    }
}

// The checks of the state at the mark set before the progress file said "R".
void CheckAtSuccess(const Recorded &r, const Mounted &m) {
    const std::string where = r.name + " at the reported success: ";
    if (!m.ok()) {
        g.not_durable.push_back(where + "cannot mount: " + m.error());
        return;
    }
    if (r.name == "boot2") {
        for (const auto &name : kImages) {
            Content c = Read(m / name);
            if (!c.readable || c.data != g.new_boot[name])
                g.not_durable.push_back(where + name + " is not the new image");
        }
        if (Read(m / "checksum.vels").data != g.new_boot["checksum.vels"])
            g.not_durable.push_back(where + "checksum.vels is not the new list");
        if (VELSBootVerifyPatch(m.dir().c_str()) != 0)
            g.not_durable.push_back(where + "the boot side does not verify");
    } else if (r.name == "md0") {
        for (const auto &name : kImages) {
            Content c = Read(m / (".vels/patch/" + name));
            if (!c.readable || c.data != g.new_boot[name])
                g.not_durable.push_back(where + "the recovery copy of " + name + " is not there");
        }
    } else {
        Content tar = Read(m / "VelsUpgrade.tar");
        if (!tar.readable || tar.data != g.tar)
            g.not_durable.push_back(where + "VelsUpgrade.tar is " +
                                    (tar.readable
                                         ? std::to_string(tar.data.size()) + " bytes, "
                                                                             "not the payload"
                                         : tar.why));
        if (Read(m / "checksum.vels").data != g.volume_checksum)
            g.not_durable.push_back(where + "checksum.vels lacks the payload's line");
    }
}

// Whether every old boot image is in the rollback copy of a mounted volume state.
std::string BackupMissing(const Mounted &m) {
    if (!m.ok())
        return "the volume cannot be mounted";
    std::set<std::string> copies;
    for (const std::string &name : vels::test::ListDir(m / kBackupDir)) {
        Content c = Read(m / (std::string(kBackupDir) + "/" + name));
        if (c.readable)
            copies.insert(c.data);
    }
    std::string missing;
    for (const auto &name : kImages)
        if (g.old_boot[name].readable && copies.count(g.old_boot[name].data) == 0)
            missing += name + " ";
    return missing.empty() ? "" : "no whole copy of " + missing + "in " + kBackupDir;
}

std::string Join(const std::set<std::string> &checks) {
    std::string s;
    for (const auto &c : checks)
        s += " " + c;
    return s;
}

// Rebuilds every state of one device and checks each; `extra` maps a prefix to the checks
// ("success", "backup") made on the state holding exactly that prefix.
using Extra = std::map<size_t, std::set<std::string>>;
void CheckStates(Recorded &r, const Extra &extra) {
    const std::string work = std::string(kWork) + "/" + r.name + ".state";
    Run({"cp", "--sparse=always", r.start, work});
    vlibc::UniqueFd fd(open(work.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd)
        vels::test::ThrowErrno("open " + work);
    auto &states = g.states[r.name];
    const auto &entries = r.parsed.entries;
    for (size_t prefix = 0; prefix <= entries.size(); ++prefix) {
        if (prefix > 0)
            vels::test::ReplayLogWrites(r.parsed, r.raw, fd.get(), prefix - 1, prefix);
        const bool changed = prefix == 0 || !entries[prefix - 1].IsMark();
        auto want = extra.find(prefix);
        if (!changed && want == extra.end())
            continue;
        State s;
        s.prefix = prefix;
        s.what = prefix == 0 ? "start" : Describe(entries[prefix - 1]);
        s.durable_point = prefix == 0 || entries[prefix - 1].IsDurablePoint();
        // ext4: on a copy, the journal replayed as the next mount would.
        std::string image = work;
        if (r.fs == "ext4") {
            image = work + ".copy";
            Run({"cp", "--sparse=always", work, image});
            RunProgram({"e2fsck", "-E", "journal_only", "-p", image});
            s.fsck = Verdict(RunProgram({"fsck.ext4", "-fn", image}), image, s.clean);
        } else {
            s.fsck = Verdict(RunProgram({"fsck.vfat", "-n", image}), image, s.clean);
        }
        {
            Mounted m(image, r.fs, std::string(kWork) + "/mnt-" + r.name);
            s.mountable = m.ok();
            if (!m.ok()) {
                s.clean = false;
                s.fsck += "; not mountable";
                s.all_old = s.images_whole = false;
            } else if (r.name == "boot2") {
                CheckBootImages(m, s);
            }
            if (want != extra.end() && want->second.count("success") != 0)
                CheckAtSuccess(r, m);
            if (want != extra.end() && want->second.count("backup") != 0)
                g.backup_report = BackupMissing(m);
        }
        // vfat writes its two tables and the directory one after the other: a disk without a
        // cache can stop between them whatever the updater does, so its check must be clean
        // where a flush completed; ext4's journal keeps every state whole.
        const bool must_be_clean = r.fs == "ext4" || s.durable_point;
        if (!s.mountable || !s.images_whole || (must_be_clean && !s.clean))
            g.broken.push_back(StateName(r.name, s) + ": fsck " + s.fsck + " " + s.images);
        std::cout << StateName(r.name, s) << (s.durable_point ? " [durable point]" : "")
                  << "  fsck: " << s.fsck << (s.images.empty() ? "" : "  images: ") << s.images
                  << (want == extra.end() ? "" : "  <- checked for" + Join(want->second)) << "\n";
        states.push_back(s);
    }
    std::cout << std::flush;
    // The whole log replayed must give the device as the update left it, else the record lacks
    // writes (or the reader misreads it) and no state above means anything.
    const std::string end = ReadFile(work), device = ReadFile(r.device);
    std::string differ;
    const size_t bs = r.parsed.block_size;
    for (size_t at = 0; at < end.size() && differ.size() < 200; at += bs)
        if (end.compare(at, bs, device, at, bs) != 0)
            differ += std::to_string(at / bs) + " ";
    if (end.size() != device.size() || !differ.empty())
        g.unfaithful.push_back(r.name + ": the replayed log differs from the device in sectors " +
                               differ);
}

// The index of mark `text` in the log, else `fallback`.
size_t MarkOr(const LogWrites &log, const std::string &text, size_t fallback) {
    try {
        return log.MarkIndex(text);
    } catch (const std::exception &) {
        return fallback;
    }
}

void Record() {
    vels::test::MakeAppliance({"--vm-disks", "VROAD-SYS1,VROAD-SYS2,VROAD-BOOT"});
    MkdirP(kWork);
    Run({"modprobe", "dm-log-writes"});
    g.tar = ReadFile("/tmp/appliance/hda1.tar");
    for (const auto &name : kImages)
        g.new_boot[name] = ReadFile(kUpd + "/" + name);
    std::string boot2;
    for (const std::string &line : vels::test::ReadLines("/tmp/appliance/devices"))
        if (line.rfind("velsboot2=", 0) == 0)
            boot2 = line.substr(line.find('=') + 1);
    if (umount(kVolume) != 0)
        vels::test::ThrowErrno("umount /volume1");
    g.devices = {{"boot2", boot2, "vfat", "", "", "", {}, ""},
                 {"md0", "/dev/md0", "ext4", "", "", "", {}, ""},
                 {"md2", "/dev/md2", "ext4", "", "", "", {}, ""}};
    for (Recorded &r : g.devices)
        StartRecording(r);
    {
        Mounted old(g.devices[0].start, "vfat", std::string(kWork) + "/mnt-old");
        if (!old.ok())
            throw std::runtime_error("cannot mount the starting boot partition: " + old.error());
        for (const auto &name : {"zImage", "rd.gz", "vender", "grub_cksum.vels", "checksum.vels"})
            g.old_boot[name] = Read(old / name);
    }
    PointNode("/dev/velsboot2", g.devices[0].dm);
    PointNode("/dev/md0", g.devices[1].dm);
    Run({"mount", "-t", "ext4", DmNode(g.devices[2].dm), kVolume});
    {
        Watcher w({g.devices[0].dm, g.devices[1].dm, g.devices[2].dm});
        g.result = vels::test::RunUpdater();
        w.Stop();
        g.opens = w.opens;
        if (!w.error.empty())
            throw std::runtime_error(w.error);
        std::cout << "the watcher set " << w.ticks << " tick marks and saw " << w.opens.size()
                  << " opens of the progress file\n";
    }
    // The mark before "R": the last open whose content was not yet "R", the file holding "R"
    // once the updater has ended.
    const std::string final_progress = ReadFile(kProgress);
    for (size_t i = 0; i < g.opens.size(); ++i) {
        const std::string after = i + 1 < g.opens.size() ? g.opens[i + 1].second : final_progress;
        if (g.opens[i].second.rfind("R", 0) != 0 && after.rfind("R", 0) == 0)
            g.r_mark = g.opens[i].first;
    }
    g.volume_checksum = Read(std::string(kVolume) + "/checksum.vels").data;
    if (umount(kVolume) != 0)
        vels::test::ThrowErrno("umount /volume1");
    for (Recorded &r : g.devices) {
        Run({"dmsetup", "remove", r.dm});
        ReadLog(r);
    }
    {
        Mounted now(boot2, "vfat", std::string(kWork) + "/mnt-new");
        if (!now.ok())
            throw std::runtime_error("cannot mount boot partition 2: " + now.error());
        g.new_boot["checksum.vels"] = Read(now / "checksum.vels").data;
    }
}

void Rebuild() {
    Extra boot_extra, md0_extra, md2_extra;
    if (!g.r_mark.empty()) {
        boot_extra[MarkOr(g.devices[0].parsed, g.r_mark, 0)].insert("success");
        md0_extra[MarkOr(g.devices[1].parsed, g.r_mark, 0)].insert("success");
        md2_extra[MarkOr(g.devices[2].parsed, g.r_mark, 0)].insert("success");
    }
    CheckStates(g.devices[0], boot_extra);
    CheckStates(g.devices[1], md0_extra);
    // The first state of the boot partition in which an old image is no longer whole and old.
    const auto &boot = g.states["boot2"];
    const auto &entries = g.devices[0].parsed.entries;
    size_t touched = 0;
    for (const State &s : boot)
        if (!s.all_old) {
            touched = s.prefix;
            break;
        }
    if (touched == 0) {
        g.backup_report = "no state of boot partition 2 changes an old image";
    } else {
        // The write that touched it was issued after the last flush before it that the updater
        // waited for (a write issued earlier would have completed and been logged with that
        // flush); the volume is read at the last tick set before that flush.
        size_t flush = 0;
        for (size_t i = touched - 1; i-- > 0;)
            if ((entries[i].flags & vels::test::kLogFlush) != 0) {
                flush = i;
                break;
            }
        std::string tick;
        for (size_t i = flush; i-- > 0;)
            if (entries[i].IsMark() && entries[i].mark.rfind('t', 0) == 0) {
                tick = entries[i].mark;
                break;
            }
        const size_t at = tick.empty() ? 0 : MarkOr(g.devices[2].parsed, tick, 0);
        std::cout << "boot partition 2: an old image first changes with entry " << touched - 1
                  << "; the volume is read at " << (tick.empty() ? "its start" : "tick " + tick)
                  << " (entry " << at << " of its log)\n";
        md2_extra[at].insert("backup");
        g.backup_report = "the volume's state at " + std::to_string(at) + " was not rebuilt";
    }
    CheckStates(g.devices[2], md2_extra);
    if (!g.backup_report.empty())
        g.backup_late.push_back(g.backup_report);
}

class PowerCutVm : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!vels::test::InVm())
            return;
        try {
            Record();
            Rebuild();
            g.ran = true;
        } catch (const std::exception &e) {
            g.setup_error = e.what();
        }
    }
    void SetUp() override {
        if (!vels::test::InVm())
            GTEST_SKIP() << vels::test::VmUnavailableReason();
        ASSERT_TRUE(g.ran) << g.setup_error;
    }
};

std::string Lines(const std::vector<std::string> &v) {
    std::string s;
    for (const auto &l : v)
        s += "  " + l + "\n";
    return s;
}

TEST_F(PowerCutVm, EveryWriteIsRecorded) {
    EXPECT_EQ(g.result.status, 0) << g.result.err;
    EXPECT_EQ(ReadFile(kProgress).substr(0, 4), "R:0:");
    ASSERT_FALSE(g.r_mark.empty()) << "no open of the progress file wrote \"R\"";
    for (const Recorded &r : g.devices) {
        size_t writes = 0;
        for (const auto &e : r.parsed.entries)
            writes += e.Writes() ? 1 : 0;
        EXPECT_GT(writes, 0u) << r.name;
        EXPECT_NO_THROW(r.parsed.MarkIndex(g.r_mark)) << r.name;
    }
}

TEST_F(PowerCutVm, WholeLogReplayedIsTheDeviceAtTheEnd) {
    EXPECT_TRUE(g.unfaithful.empty()) << Lines(g.unfaithful);
}

TEST_F(PowerCutVm, StateAtTheReportedSuccessIsTheNewSide) {
    EXPECT_TRUE(g.not_durable.empty()) << Lines(g.not_durable);
}

TEST_F(PowerCutVm, RollbackCopyIsDurableBeforeTheFirstOldImageIsTouched) {
    EXPECT_TRUE(g.backup_late.empty()) << Lines(g.backup_late);
}

TEST_F(PowerCutVm, NoStateIsBrokenOrHoldsAnImageNeitherOldNorNew) {
    EXPECT_TRUE(g.broken.empty()) << g.broken.size() << " broken states:\n" << Lines(g.broken);
}

} // namespace
