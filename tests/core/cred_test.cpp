// Credential switches, each made in a forked child of this (root) test process.
#include <vlibc/cred.h>
#include <vlibc/cred.hpp>
#include <vlibc/proc.h>

#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"
#include "support/sandbox.h"

using vels::test::TempDir;
using vels::test::WriteFile;

namespace {

// Used as both user and group id, so the tests need a system whose "nobody" entry has 65534 for
// both.
constexpr uid_t kNobody = 65534;
constexpr uid_t kUnknownUid = 54321; // no entry in the password database

// The real, effective and saved ids. The saved one matters because a process may return to it
// later.
struct Ids {
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
};

Ids CurrentIds() {
    Ids ids{};
    getresuid(&ids.ruid, &ids.euid, &ids.suid);
    getresgid(&ids.rgid, &ids.egid, &ids.sgid);
    return ids;
}

// Serves both for comparing two sets of ids and for the failure text, so a mismatch prints all six
// numbers.
std::string Show(const Ids &i) {
    return "uid " + std::to_string(i.ruid) + "/" + std::to_string(i.euid) + "/" +
           std::to_string(i.suid) + " gid " + std::to_string(i.rgid) + "/" +
           std::to_string(i.egid) + "/" + std::to_string(i.sgid);
}

// Runs body in a forked child and returns what it reports (empty when all went as expected).
std::string InChild(const std::function<std::string()> &body) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        // Each side closes the end it does not use. If the parent kept its write end open, its
        // read loop would never see the end of the data.
        close(fds[0]);
        std::string r = body();
        [[maybe_unused]] ssize_t n = write(fds[1], r.data(), r.size());
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Reads to the end before waiting, so a child with a long report cannot block on a full pipe
    // while the parent waits for it.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that crashed may have written nothing, which would look like success. Its status is
    // therefore checked before the text is believed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended badly: " + std::to_string(status);
    return out;
}

// What a switch must leave: its result, the ids, and whether root can be regained.
struct Expect {
    bool ok;
    Ids ids;
    // Tells a lasting switch from one that only lowers the effective ids.
    bool canRegainRoot;
};

constexpr Ids kRoot{0, 0, 0, 0, 0, 0};
constexpr Ids kNobodyFull{kNobody, kNobody, kNobody, kNobody, kNobody, kNobody};
// Real and saved ids stay 0 and only the effective ones change, so the process can still take root
// back.
constexpr Ids kNobodyEffective{0, kNobody, 0, 0, kNobody, 0};

std::string Check(bool ok, const Expect &e) {
    // The ids must be read before CredentialsCanReset, because a successful call really switches
    // the effective ids. For the same reason Check belongs in a child process.
    Ids now = CurrentIds();
    std::string r;
    if (ok != e.ok)
        r += std::string("result ") + (ok ? "true" : "false") + "; ";
    if (Show(now) != Show(e.ids))
        r += Show(now) + " instead of " + Show(e.ids) + "; ";
    bool regained = CredentialsCanReset(0, 0);
    if (regained != e.canRegainRoot)
        r += std::string("root ") + (regained ? "regained" : "not regained") + "; ";
    if (regained && geteuid() != 0)
        r += "regained but euid not 0; ";
    return r;
}

TEST(ResetCredentials, SwitchByName) {
    VELS_REQUIRE_ROOT("switch to another user's ids");
    struct Case {
        const char *name;
        bool effectiveOnly;
        Expect expect;
    };
    // A full switch ends with no way back to root, an effective one keeps it. An unknown name must
    // fail and leave all six ids at 0.
    const Case cases[] = {
        {"nobody", false, {true, kNobodyFull, false}},
        {"nobody", true, {true, kNobodyEffective, true}},
        {"no-such-user-vels", false, {false, kRoot, true}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InChild([&] {
                      return Check(ResetCredentialsByName(c.name, c.effectiveOnly), c.expect);
                  }),
                  "")
            << c.name << (c.effectiveOnly ? " effective" : " full");
        // The same row through the other function name and a std::string. It needs its own child,
        // since a full switch cannot be undone.
        EXPECT_EQ(InChild([&] {
                      return Check(CredentialsSwitchByName(std::string(c.name), c.effectiveOnly),
                                   c.expect);
                  }),
                  "")
            << c.name;
    }
}

TEST(ResetCredentials, SwitchByExecutableOwner) {
    VELS_REQUIRE_ROOT("give files to other users and switch to their ids");
    TempDir dir("vels-cred");
    struct File {
        std::string path;
        uid_t uid;
        gid_t gid;
    };
    // The files differ only in their owners. For "group1" the group 1 is only a mark: the expected
    // effective group is 65534, from nobody's password entry and not from the file.
    const File files[] = {{dir / "group1", kNobody, 1},
                          {dir / "nobody", kNobody, kNobody},
                          {dir / "unknown", kUnknownUid, kUnknownUid}};
    for (const File &f : files) {
        WriteFile(f.path, "#!/bin/sh\n", 0755);
        ASSERT_EQ(chown(f.path.c_str(), f.uid, f.gid), 0);
    }
    ASSERT_EQ(symlink((dir / "group1").c_str(), (dir / "link").c_str()), 0); // owned by root
    struct Case {
        const char *name;
        std::string path;
        bool follow;
        Expect expect;
    };
    // The last two rows use one link. Followed, it leads to nobody's file in group 1; taken by
    // itself it belongs to root, so the switch succeeds and the ids stay as they were.
    const Case cases[] = {
        // Group 1 marks a program that switches only its effective ids.
        {"group 1", dir / "group1", true, {true, kNobodyEffective, true}},
        {"other group", dir / "nobody", true, {true, kNobodyFull, false}},
        {"owner unknown", dir / "unknown", true, {false, kRoot, true}},
        {"missing file", dir / "missing", true, {false, kRoot, true}},
        {"link followed", dir / "link", true, {true, kNobodyEffective, true}},
        {"link itself", dir / "link", false, {true, kRoot, true}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InChild([&] {
                      return Check(ResetCredentialsByExecutable(c.path.c_str(), c.follow),
                                   c.expect);
                  }),
                  "")
            << c.name;
    }
    EXPECT_EQ(InChild([] {
                  return Check(CredentialsSwitchByExecutable(nullptr, true), {false, kRoot, true});
              }),
              "");
}

TEST(ResetCredentials, ResetNeedsAWayBackToRoot) {
    VELS_REQUIRE_ROOT("switch to another user's ids");
    // Effective ids switched away, root kept as real and saved id: the check passes.
    EXPECT_EQ(InChild([] {
                  // Here the check doubles as the setup, since it leaves nobody as the effective
                  // user. The full switch must then go through root again before it can set all
                  // the ids.
                  if (!CredentialsCanReset(kNobody, kNobody))
                      return std::string("setup failed");
                  return Check(ResetCredentialsByName("nobody", false), {true, kNobodyFull, false});
              }),
              "");
    // No root id left at all: every public switch refuses and changes nothing.
    EXPECT_EQ(InChild([] {
                  // The group ids go first: once the user ids are no longer root's, the process
                  // may not change its group ids freely.
                  if (setresgid(kNobody, kNobody, kNobody) != 0 ||
                      setresuid(kNobody, kNobody, kNobody) != 0)
                      return std::string("setup failed");
                  struct passwd *root = getpwnam("root");
                  std::string r;
                  if (ResetCredentials(root, false))
                      r += "ResetCredentials passed; ";
                  if (ResetCredentialsByName("root", true))
                      r += "ResetCredentialsByName passed; ";
                  if (ResetCredentialsByExecutable(std::string("/bin/sh"), true))
                      r += "ResetCredentialsByExecutable passed; ";
                  // The switch results are already collected in r, so the first argument only
                  // meets its expected false. What Check adds is that the ids are unchanged and
                  // root stays out of reach.
                  return r + Check(false, {false, kNobodyFull, false});
              }),
              "");
}

// A program run as its owner gets the owner's ids for good, also when its group is 1:
// keeping root as real or saved id would let the program take root back.
TEST(ResetCredentials, ProgramRunAsOwnerCannotRegainRoot) {
    VELS_REQUIRE_ROOT("give programs to other users and run them as their owners");
    TempDir dir("vels-cred");
    // The programs run as nobody, who must be able to enter the directory; the output file is
    // opened to everyone for the same reason.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::string out = dir / "out";
    WriteFile(out, "");
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    // /proc/self is the grep process, which inherits its ids from the script's shell. Each line
    // lists the real, effective, saved and file system id, hence four columns in the expected
    // text.
    const std::string report = "grep -E '^(Uid|Gid):' /proc/self/status";
    std::string byFile = dir / "by-file";
    WriteFile(byFile, "#!/bin/sh\n" + report + " > " + out + "\n", 0755);
    std::string byPipe = dir / "by-pipe";
    WriteFile(byPipe, "#!/bin/sh\n" + report + "\n", 0755);
    std::string stranger = dir / "stranger";
    WriteFile(stranger, "#!/bin/sh\n" + report + " > " + out + "\n", 0755);
    // Group 1 is the one that makes CredentialsSwitchByExecutable keep root as real and saved id.
    // Running a program as its owner must not follow that rule.
    for (const std::string &p : {byFile, byPipe})
        ASSERT_EQ(chown(p.c_str(), kNobody, 1), 0);
    ASSERT_EQ(chown(stranger.c_str(), kUnknownUid, 1), 0);
    const std::string all = "Uid:\t65534\t65534\t65534\t65534\nGid:\t65534\t65534\t65534\t65534\n";

    EXPECT_EQ(VLIBCExecl(byFile.c_str(), PROC_FORK_STD | PROC_EXEC_AS_OWNER, nullptr, nullptr), 0);
    EXPECT_EQ(vels::test::ReadFile(out), all);

    FILE *f = VLIBCProcPopenl(byPipe.c_str(), "rp", nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    std::string seen;
    char buf[256];
    while (fgets(buf, sizeof buf, f) != nullptr)
        seen += buf;
    EXPECT_EQ(VLIBCProcPclose(f), 0);
    EXPECT_EQ(seen, all);

    // An owner that cannot be looked up: the program is not run at all.
    WriteFile(out, "");
    EXPECT_EQ(VLIBCExecl(stranger.c_str(), PROC_FORK_STD | PROC_EXEC_AS_OWNER, nullptr, nullptr),
              255);
    FILE *g = VLIBCProcPopenl(stranger.c_str(), "rp", nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    // The stream opens even though the program is refused, and the failure shows only on closing.
    // The value is a wait status: exit code 127 sits in the upper byte, while VLIBCExecl above
    // returns a plain 255.
    EXPECT_EQ(VLIBCProcPclose(g), 127 << 8);
    EXPECT_EQ(vels::test::ReadFile(out), "");
}

} // namespace
