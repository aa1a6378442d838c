// The hook runner and the helpers of the pre-update hooks that need no appliance.
#include "support/files.h"
#include "support/run.h"

#include "hooks/updt_hook_internal.h"

#include <updt/hook.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vt = vels::test;

namespace {

int Returns0() {
    return 0;
}
int Returns1() {
    return 1;
}
int Returns56() {
    return 56;
}
int ReturnsMinus1() {
    return -1;
}
int Aborts() {
    abort();
}
int Exits3() {
    exit(3);
}

} // namespace

TEST(UPDTHookForkRun, ResultIsTheChildsExitStatus) {
    struct Case {
        int (*hook)();
        int result;
    };
    const Case cases[] = {
        {Returns0, 0},        {Returns1, 1}, {Returns56, 56},
        {ReturnsMinus1, 255}, {Exits3, 3},   {Aborts, -1}, // killed: never a success
        {nullptr, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UPDTHookForkRun(c.hook), c.result);
}

TEST(UPDTHookRunEntry, VersionAdmitsTheBuild) {
    struct Case {
        unsigned version, build;
        int (*hook)();
        int result;
    };
    const Case cases[] = {
        {0, 99999, Returns1, 1},     // every build
        {23722, 23722, Returns1, 1}, // the highest build that needs it
        {23722, 23723, Returns1, 0}, // skipped
        {25000, 0, Returns56, 56},   // no build known: every versioned hook runs
        {25000, 25001, Returns56, 0},
    };
    for (const Case &c : cases) {
        UPDT_HOOK_ENTRY e{c.version, c.hook, UPDT_HOOK_KIND_HARD};
        EXPECT_EQ(UPDTHookRunEntry(&e, c.build), c.result) << c.version << " " << c.build;
    }
    EXPECT_EQ(UPDTHookRunEntry(nullptr, 0), -1);
}

TEST(UPDTReadStreamAll, ReadsEverythingAndCountsTheTerminator) {
    for (size_t size : {0u, 1u, 1023u, 1024u, 1025u, 2048u, 5000u}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; i++)
            data[i] = static_cast<char>('a' + i % 26);
        FILE *f = fmemopen(data.data(), size == 0 ? 1 : size, "r");
        ASSERT_NE(f, nullptr);
        if (size == 0)
            fgetc(f); // an empty stream
        char *out = nullptr;
        EXPECT_EQ(UPDTReadStreamAll(f, &out), size + 1) << size;
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), data.substr(0, size)) << size;
        free(out);
        fclose(f);
    }
}

TEST(UPDTReadStreamAll, RefusesBadParameters) {
    char *out = nullptr;
    EXPECT_EQ(UPDTReadStreamAll(nullptr, &out), 0u);
    EXPECT_EQ(UPDTReadStreamAll(stdin, nullptr), 0u);
    char taken[] = "x";
    out = taken;
    EXPECT_EQ(UPDTReadStreamAll(stdin, &out), 0u);
    EXPECT_EQ(out, taken);
}

TEST(UPDTFormat512, RefusesTextThatDoesNotFit) {
    char buf[512];
    EXPECT_EQ(UPDTFormat512(buf, "%s", std::string(511, 'x').c_str()), 511);
    EXPECT_EQ(UPDTFormat512(buf, "%s", std::string(512, 'x').c_str()), -1);
    EXPECT_EQ(UPDTFormat512(buf, "API_REQ %8d--", 42), 18);
    EXPECT_STREQ(buf, "API_REQ       42--");
}

// The insertions put a valid branch before the script's own one for the same message.
TEST(SedInsertBefore, HandlerScriptKeepsItsSyntaxAndTakesTheNewBranchFirst) {
    vt::TempDir dir;
    const std::string script = dir / "handle_ais.sh";
    vt::WriteFile(script, vt::ReadFile(VELS_SOURCE_DIR "/tests/updater/fixtures/handle_ais.sh"));
    struct Step {
        std::string sed, label, old;
    };
    const Step steps[] = {
        {updt::hook::SedCheckPatch(), "P_CHKREQ)", "old check"},
        {updt::hook::SedStartPassive(), "START   )", "old start"},
        {updt::hook::SedUpdtPre(), "UPDT_PRE)", "old struct"},
    };
    for (const Step &s : steps) {
        ASSERT_EQ(vt::RunProgram({"/bin/sed", "-i", s.sed, script}).status, 0) << s.label;
        const std::string text = vt::ReadFile(script);
        const size_t inserted = text.find("\n" + s.label + "\n");
        ASSERT_NE(inserted, std::string::npos) << s.label;
        EXPECT_LT(inserted, text.find(s.old)) << s.label;
    }
    vt::RunResult syntax = vt::RunProgram({"/bin/sh", "-n", script});
    EXPECT_EQ(syntax.status, 0) << syntax.err;
    const std::string text = vt::ReadFile(script);
    // Escapes survive sed: the response file's lines, the sed expressions of the branches.
    EXPECT_NE(text.find("printf 'P_CHKRES\\n%s\\n'"), std::string::npos);
    EXPECT_NE(text.find("\t\tcheck_patch() {"), std::string::npos); // indentation kept
}
