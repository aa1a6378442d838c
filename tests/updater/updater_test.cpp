// The updater's shell helper, its runners and the database dump script.
#include <updt/hook.h>
#include <updt/updater.h>

#include <gtest/gtest.h>

#include "execute.h"
#include "road.h"
#include "support/files.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vels::test::ReadFile;
using vels::test::TempDir;
using vels::test::WriteFile;

struct ExecuteCase {
    const char *command;
    int expected;
};

[[maybe_unused]] void PrintTo(const ExecuteCase &c, std::ostream *os) {
    *os << (c.command != nullptr ? c.command : "NULL");
}

class Execute : public testing::TestWithParam<ExecuteCase> {};

TEST_P(Execute, OnlyExitStatusZeroSucceeds) {
    EXPECT_EQ(UPDTExecute(GetParam().command), GetParam().expected) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(updater, Execute,
                         testing::Values(ExecuteCase{"true", 0}, ExecuteCase{"exit 3", -1},
                                         ExecuteCase{"/no/such/program", -1},
                                         // A shell killed by a signal has exit-status bits 0.
                                         ExecuteCase{"kill -KILL $$", -1},
                                         ExecuteCase{nullptr, -1}));

int ReturnSeven() {
    return 7;
}

// A parent that ignores SIGCHLD hands that on to us: every runner still gets its child's status.
TEST(UpdaterRunners, KeepTheChildsStatusWithSigchldIgnored) {
    TempDir dir("vels-runners");
    const std::string out = dir.path() + "/out";
    struct Case {
        const char *name;
        std::function<int()> run;
        int expected;
    };
    const Case cases[] = {
        {"Command::Run",
         [] {
             return updt::Command("/bin/sh", {"-c", "exit 3"}).Run();
         },
         3},
        {"Command::RunTo",
         [&out] {
             int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
             int r = updt::Command("/bin/sh", {"-c", "echo to; exit 4"}).RunTo(fd);
             close(fd);
             return r;
         },
         4},
        {"UPDTExecute", [] { return UPDTExecute("exit 0"); }, 0},
        {"ShellStatus", [] { return updt::ShellStatus("exit 5"); }, 5 << 8},
        {"UPDTHookForkRun", [] { return UPDTHookForkRun(ReturnSeven); }, 7},
    };
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    for (const Case &c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_EQ(ReadFile(out), "to\n");
}

TEST(WritePgsqlDumpScript, Is431BytesOfLinesEndingInABlank) {
    std::string script(updt::kPgsqlDumpScript, updt::kPgsqlDumpScriptSize);
    EXPECT_EQ(script.size(), 431u);
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.back(), '\n');
    for (size_t pos = script.find('\n'); pos != std::string::npos;
         pos = script.find('\n', pos + 1)) {
        ASSERT_GT(pos, 0u);
        EXPECT_EQ(script[pos - 1], ' ') << "line ending at byte " << pos;
    }
    for (const char *part :
         {"_PGDATA=/var/services/pgsql", "/usr/bin/readlink",
          "/usr/vels/etc.defaults/rc.sysv/S20pgsql.sh", "/usr/vels/etc.defaults/rc.sysv/pgsql.sh",
          "/usr/bin/pg_dumpall -U postgres --disable-triggers -f ${PGDATA}/pgsql-32bit.sql",
          "${PGDATA}/pg_upgrade_dump.log 2>&1"})
        EXPECT_NE(script.find(part), std::string::npos) << part;
}

TEST(WritePgsqlDumpScript, ShellAcceptsIt) {
    TempDir dir;
    std::string path = dir / "dump.sh";
    ASSERT_EQ(updt::WritePgsqlDumpScript(path.c_str()), 0);
    std::string check = "/bin/sh -n '" + path + "'";
    EXPECT_EQ(system(check.c_str()), 0);
}

// A link or a file planted at the script's path is replaced, never written through.
TEST(WritePgsqlDumpScript, ReplacesALinkInsteadOfFollowingIt) {
    TempDir dir;
    std::string victim = dir / "victim";
    std::string path = dir / "dump.sh";
    WriteFile(victim, "keep");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    ASSERT_EQ(updt::WritePgsqlDumpScript(path.c_str()), 0);
    EXPECT_EQ(ReadFile(victim), "keep");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(path), std::string(updt::kPgsqlDumpScript, updt::kPgsqlDumpScriptSize));
}

} // namespace
