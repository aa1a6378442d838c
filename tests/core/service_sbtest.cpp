// Services against the appliance's real configuration directories: enumeration, the merge of
// the default, override and run-time files, run keys, and reading and rewriting lists.
#include <vlibc/error.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/service.h>

#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vels::test::FileExists;
using vels::test::ReadFile;
using vels::test::WriteFile;

namespace {

// These are absolute system paths, not temporary ones, so each test in this file runs
// VELS_REQUIRE_SANDBOX before it touches them.
const std::string kDefaultDir = "/usr/vels/etc/velsservice.d";
const std::string kOverrideDir = "/usr/vels/etc/velsservice.override";
const std::string kRuntimeDir = "/run/velsservice/service";

// The name is pasted in unchecked: "svc" gives /usr/vels/etc/velsservice.d/svc.cfg, and a name
// with "../" in it would lead out of the directory. The same holds for the two helpers below.
std::string DefaultFile(const std::string &s) {
    return kDefaultDir + "/" + s + ".cfg";
}
std::string OverrideFile(const std::string &s) {
    return kOverrideDir + "/" + s + ".cfg";
}
std::string RuntimeFile(const std::string &s) {
    return kRuntimeDir + "/" + s + ".cfg";
}

// The smallest default file that passes the checks, with extra members.
std::string Default(const std::string &extra = "", const std::string &autoStart = "yes") {
    // Both arguments are pasted in as raw text. extra must be complete JSON members without a
    // leading comma, and autoStart is put between quotes. Default(R"("pause":"no")") gives
    // {"auto_start":"yes","init_job_map":{"upstart":["job"]},"pause":"no"}.
    return R"({"auto_start":")" + autoStart + R"(","init_job_map":{"upstart":["job"]})" +
           (extra.empty() ? "" : "," + extra) + "}";
}

using Json = vlibc::JsonPtr;

// A string list the library may move while it grows.
class List {
  public:
    // The list starts at size 0 and grows with the pushes, so each push goes through InOut, which
    // lets a moved block find its way back into list_.
    List(std::initializer_list<const char *> items = {}) : list_(VLIBCSzListAlloc(0)) {
        for (const char *item : items)
            VLIBCSzListPush(vlibc::InOut(list_), item);
    }
    // list_ owns the library's block, so a List is passed by reference or through ptr() and get().
    // Deleting the copy operations also leaves the class without implicit moves.
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    // For the functions that take the list's address (valid to the end of the call's statement).
    vlibc::InOut<vlibc::SzListPtr> ptr() { return vlibc::InOut<vlibc::SzListPtr>(list_); }
    // The pointer is borrowed. A later call through ptr() may move the list, so fetch it again
    // instead of keeping it.
    VLIBSZLIST *get() { return list_.get(); }
    // Copies the strings out in list order, so the result stays valid when the list moves or is
    // freed.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < list_->count; ++i)
            out.emplace_back(VLIBCSzListGet(list_.get(), i));
        return out;
    }
    // For results whose order is not fixed, such as names read from a directory. Tests that care
    // about order use entries().
    std::vector<std::string> sorted() const {
        auto out = entries();
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    vlibc::SzListPtr list_;
};

// The text json-c returns belongs to the object and lasts until the next serialisation or release,
// so it is copied at once. Members print in insertion order, which means that the comparisons in
// the tests check the order of members too.
std::string Compact(json_object *obj) {
    return json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PLAIN);
}

// Parsing and printing again hides the spacing used in the file, so tests compare content only.
// "(none)" covers both a missing file and one that does not parse.
std::string FileCompact(const std::string &path) {
    Json obj(json_object_from_file(path.c_str()));
    return obj ? Compact(obj.get()) : "(none)";
}

TEST(VLIBServiceEnum, ValidListedInvalidMovedAside) {
    VELS_REQUIRE_SANDBOX();
    WriteFile(DefaultFile("alpha"), Default());
    WriteFile(DefaultFile("beta"), Default(R"("required_resource":{"share":["s"]})"));
    // Each of the next files breaks the checks in its own way: no auto_start, no upstart list, an
    // empty resource list, and text that is not JSON.
    WriteFile(DefaultFile("no-auto"), R"({"init_job_map":{"upstart":["job"]}})");
    WriteFile(DefaultFile("no-upstart"), R"({"auto_start":"yes","init_job_map":{"sysv":["s"]}})");
    WriteFile(DefaultFile("empty-volume"), Default(R"("required_resource":{"volume":[]})"));
    WriteFile(DefaultFile("not-json"), "auto_start=yes\n");
    // Neither this file nor the directory below is a candidate: one lacks the .cfg ending, the
    // other has it but is not a regular file. Both must stay where they are.
    WriteFile(kDefaultDir + "/notes.txt", "kept");
    WriteFile(kDefaultDir + "/dir.cfg/x", "a directory is not a file");
    // Too long for the enumeration's path buffer: neither listed nor moved aside.
    const std::string longName = std::string(230, 'l') + ".cfg";
    // The file name has 234 characters, which a file system with the usual limit of 255 accepts,
    // but the whole path comes to 262. The content is valid, so only the length keeps it off the
    // list.
    WriteFile(kDefaultDir + "/" + longName, Default());

    List names;
    ASSERT_EQ(VLIBServiceEnum(names.ptr()), 0);
    // Directory order is not defined, hence the sorted comparison.
    EXPECT_EQ(names.sorted(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(vels::test::ListDir(kDefaultDir + "/error"),
              (std::vector<std::string>{"empty-volume.cfg", "no-auto.cfg", "no-upstart.cfg",
                                        "not-json.cfg"}));
    // The test never made "error"; the enumeration did, to hold the files it moved. The over-long
    // name is still here, although it was not listed.
    EXPECT_EQ(vels::test::ListDir(kDefaultDir),
              (std::vector<std::string>{"alpha.cfg", "beta.cfg", "dir.cfg", "error", longName,
                                        "notes.txt"}));

    // Moved files are not met again; the caller's entries stay in front.
    List paths{"kept"};
    // This call yields full paths where VLIBServiceEnum yields bare service names.
    ASSERT_EQ(VLIBServiceCfgEnum(paths.ptr()), 0);
    std::vector<std::string> got = paths.entries();
    // An ASSERT, because the indexing and the begin() + 1 below need the entries to exist.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "kept");
    // Sorting starts after the first entry, so "kept" has to be in front because the call left it
    // there.
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got[1], DefaultFile("alpha"));
    EXPECT_EQ(got[2], DefaultFile("beta"));
    // Still four files: the second pass found nothing more to move.
    EXPECT_EQ(vels::test::ListDir(kDefaultDir + "/error").size(), 4u);

    EXPECT_EQ(VLIBServiceEnum(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// A file that cannot be read now (a failing disk) is not known to be invalid: it is neither
// listed nor moved aside, so the service comes back once the file reads again.
TEST(VLIBServiceEnum, UnreadableFileStaysInPlace) {
    VELS_REQUIRE_SANDBOX();
    // A healthy neighbour shows that one failing file does not stop the rest from being listed.
    WriteFile(DefaultFile("alpha"), Default());
    // A regular file whose every read fails with EIO.
    ASSERT_EQ(symlink("/proc/self/mem", DefaultFile("failing").c_str()), 0);
    // With the error cleared, the ERR_READ_FAILED checked below must come from the validation.
    VLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(VLIBServiceCfgValidate(DefaultFile("failing").c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    List names;
    ASSERT_EQ(VLIBServiceEnum(names.ptr()), 0);
    EXPECT_EQ(names.entries(), std::vector<std::string>{"alpha"});
    EXPECT_EQ(vels::test::ListDir(kDefaultDir),
              (std::vector<std::string>{"alpha.cfg", "failing.cfg"}));
    // The enumeration returns 0 in spite of the failing file, so this log entry is what tells of
    // the file that was passed over.
    EXPECT_TRUE(vels::test::SyslogContains("Fail to read service config [" +
                                           DefaultFile("failing") + "], left in place"));
}

TEST(VLIBServiceEnum, MissingDirectoryFails) {
    VELS_REQUIRE_SANDBOX();
    // Nothing has been written before the call, so the default directory does not exist. The
    // failure must leave the caller's list valid and empty.
    List names;
    EXPECT_EQ(VLIBServiceEnum(names.ptr()), -1);
    EXPECT_EQ(names.get()->count, 0);
}

TEST(VLIBServiceCfgRootObjectGetByType, OneFileOfEachType) {
    VELS_REQUIRE_SANDBOX();
    // Without a default file there is no service.
    EXPECT_EQ(VLIBServiceCfgRootObjectGetByType("svc", SERVICECFG_TYPE_DEFAULT), nullptr);
    EXPECT_EQ(VLIBServiceCfgRootObjectGet("svc"), nullptr);
    // Missing override and run-time files read as empty objects.
    for (int type : {SERVICECFG_TYPE_OVERRIDE, SERVICECFG_TYPE_RUNTIME}) {
        // The caller owns the returned object, so Json takes it and releases it at the end of each
        // round.
        Json obj(VLIBServiceCfgRootObjectGetByType("svc", type));
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(Compact(obj.get()), "{}");
    }
    // An invalid default file is refused.
    WriteFile(DefaultFile("svc"), R"({"auto_start":"yes"})");
    EXPECT_EQ(VLIBServiceCfgRootObjectGetByType("svc", SERVICECFG_TYPE_DEFAULT), nullptr);
    // One that does not parse is refused by the file's validation, which says so.
    WriteFile(DefaultFile("svc"), "{broken");
    EXPECT_EQ(VLIBServiceCfgRootObjectGetByType("svc", SERVICECFG_TYPE_DEFAULT), nullptr);
    EXPECT_TRUE(
        vels::test::SyslogContains("[" + DefaultFile("svc") + "] is not a json format file."));
    EXPECT_TRUE(
        vels::test::SyslogContains("Failed to validate service file [" + DefaultFile("svc") + "]"));
    // A run-time file that does not parse reads as empty and stays; one that parses to
    // something other than an object is removed.
    WriteFile(RuntimeFile("svc"), "{broken");
    // Broken text gives an empty object and not null, so the run-time layer adds nothing and the
    // service can still be read.
    Json obj(VLIBServiceCfgRootObjectGetByType("svc", SERVICECFG_TYPE_RUNTIME));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Compact(obj.get()), "{}");
    EXPECT_TRUE(FileExists(RuntimeFile("svc")));
    WriteFile(RuntimeFile("svc"), R"(["auto_start","no"])");
    EXPECT_EQ(VLIBServiceCfgRootObjectGetByType("svc", SERVICECFG_TYPE_RUNTIME), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    // With the file gone, the next read of this type finds none and gets an empty object, as in
    // the loop above.
    EXPECT_FALSE(FileExists(RuntimeFile("svc")));
}

// A file that parses to something other than an object fails on its first required key.
TEST(VLIBServiceCfgValidate, RootThatIsNotAnObject) {
    VELS_REQUIRE_SANDBOX();
    const std::string path = DefaultFile("list");
    // The array does hold the string "auto_start", but as an element and not as a key, so the key
    // counts as missing.
    WriteFile(path, R"(["auto_start","yes"])");
    EXPECT_EQ(VLIBServiceCfgValidate(path.c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    // Log text is matched letter by letter, so a reworded message in the library needs the same
    // change here.
    EXPECT_TRUE(vels::test::SyslogContains("required key [auto_start] not exist"));
    EXPECT_TRUE(vels::test::SyslogContains("[" + path + "] CheckFromat failed"));
}

TEST(VLIBServiceCfgRootObjectGetByType, LayersMergeMemberByMember) {
    VELS_REQUIRE_SANDBOX();
    // Each layer sets something the others do not: status_hook is only in the default file, while
    // display_name is in all three and shows which one wins.
    WriteFile(DefaultFile("svc"),
              R"({"auto_start":"yes","init_job_map":{"upstart":["a"],"sysv":["s"]},
                  "display_name":"D","status_hook":"h"})");
    WriteFile(OverrideFile("svc"), R"({"auto_start":"no","init_job_map":{"upstart":["o"]},
                                       "display_name":"O"})");
    WriteFile(RuntimeFile("svc"), R"({"display_name":"R"})");
    Json obj(VLIBServiceCfgRootObjectGet("svc"));
    ASSERT_NE(obj, nullptr);
    // A layer replaces a whole top-level member. The override's init_job_map has no "sysv", so the
    // default's "sysv" is gone from the result. Replaced members stand behind the untouched
    // status_hook, and display_name, replaced last, comes at the end.
    EXPECT_EQ(Compact(obj.get()), R"({"status_hook":"h","auto_start":"no",)"
                                  R"("init_job_map":{"upstart":["o"]},"display_name":"R"})");
    SERVICE_RUNKEY key;
    ASSERT_EQ(VLIBServiceCfgRunkeyGet("svc", &key), 0);
    EXPECT_EQ(key, SERVICE_RUNKEY_NO);
    EXPECT_EQ(VLIBServiceIsEnabled("svc"), 0);
    // The run-time file wins over the override.
    WriteFile(RuntimeFile("svc"), R"({"auto_start":"pause"})");
    // The layers now say yes, no and pause from the bottom up. The result is pause, and a paused
    // service still counts as enabled.
    ASSERT_EQ(VLIBServiceCfgRunkeyGet("svc", &key), 0);
    EXPECT_EQ(key, SERVICE_RUNKEY_PAUSE);
    EXPECT_EQ(VLIBServiceIsEnabled("svc"), 1);
}

// One row gives the two files to write and what both calls must return. key is compared only when
// result is 0, and code only when it is -1; in the other case the field is a filler.
struct RunkeyCase {
    const char *name;
    // An empty overrideFile means that the case runs without an override file.
    std::string defaultFile, overrideFile;
    int result;
    SERVICE_RUNKEY key;
    int code;
    // The return value of VLIBServiceIsEnabled: 1 for both the auto-start and the pause key, 0 for
    // the no key and for each failure.
    int enabled;
};

TEST(VLIBServiceCfgRunkeyGet, FromTheEffectiveConfiguration) {
    VELS_REQUIRE_SANDBOX();
    // The words yes and no are taken in either case, as "YES" and "No" show. A separate
    // "pause":"yes" member turns auto_start yes into the pause key. A null auto_start in the
    // override hides the default's "yes" instead of letting it show through.
    const RunkeyCase cases[] = {
        {"yes", Default(), "", 0, SERVICE_RUNKEY_AUTO_START, 0, 1},
        {"YES paused", Default(R"("pause":"yes")", "YES"), "", 0, SERVICE_RUNKEY_PAUSE, 0, 1},
        {"yes not paused", Default(R"("pause":"no")"), "", 0, SERVICE_RUNKEY_AUTO_START, 0, 1},
        {"No", Default("", "No"), "", 0, SERVICE_RUNKEY_NO, 0, 0},
        {"pause", Default("", "pause"), "", 0, SERVICE_RUNKEY_PAUSE, 0, 1},
        {"override no", Default(), R"({"auto_start":"no"})", 0, SERVICE_RUNKEY_NO, 0, 0},
        {"unknown word", Default("", "maybe"), "", -1, SERVICE_RUNKEY_NO, ERR_BAD_FORMAT, 0},
        // Longer than the run key's buffer: not taken for the "pause" it begins with.
        {"cut pause", Default("", "pause_later"), "", -1, SERVICE_RUNKEY_NO, ERR_BAD_FORMAT, 0},
        {"pause not a string", Default(R"("pause":true)"), "", -1, SERVICE_RUNKEY_NO,
         ERR_BAD_FORMAT, 0},
        {"auto_start not a string", Default(), R"({"auto_start":1})", -1, SERVICE_RUNKEY_NO,
         ERR_BAD_FORMAT, 0},
        {"auto_start removed", Default(), R"({"auto_start":null})", -1, SERVICE_RUNKEY_NO,
         ERR_BAD_FORMAT, 0},
    };
    for (const RunkeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(DefaultFile("svc"), c.defaultFile);
        // An override left by an earlier case would decide the next one. "unknown word" follows
        // "override no": with that file still there, its "no" would win over "maybe" and the call
        // would succeed.
        if (c.overrideFile.empty())
            unlink(OverrideFile("svc").c_str());
        else
            WriteFile(OverrideFile("svc"), c.overrideFile);
        SERVICE_RUNKEY key = static_cast<SERVICE_RUNKEY>(0);
        // Cleared in each round, so a code left by the previous case cannot satisfy this one.
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VLIBServiceCfgRunkeyGet("svc", &key), c.result);
        if (c.result == 0) {
            EXPECT_EQ(key, c.key);
        } else {
            EXPECT_EQ(VLIBCErrGet(), c.code);
        }
        // VLIBServiceIsEnabled has no separate value for failure: 0 means a "no" key as well as a
        // configuration that could not be read.
        EXPECT_EQ(VLIBServiceIsEnabled("svc"), c.enabled);
    }
    SERVICE_RUNKEY key;
    // "missing" has no default file, so there is no service to ask about, whatever the other
    // directories hold.
    EXPECT_EQ(VLIBServiceCfgRunkeyGet("missing", &key), -1);
    EXPECT_EQ(VLIBServiceIsEnabled("missing"), 0);
    EXPECT_EQ(VLIBServiceCfgRunkeyGet("svc", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBServiceIsEnabled(nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBServiceCfgStringValueGet, StringsAndPackages) {
    VELS_REQUIRE_SANDBOX();
    WriteFile(DefaultFile("svc"), Default(R"("display_name":"Display Name")"));
    char buffer[8];
    // "Display Name" has 12 characters and the buffer takes 7 plus the terminator, so it is cut to
    // "Display". The return value is 1 for a member that was found, not a length, and the cut is
    // not reported as an error.
    ASSERT_EQ(VLIBServiceCfgStringValueGet("svc", "display_name", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Display");
    // A known content shows that an absent member, reported as 0, leaves the caller's buffer as it
    // was.
    std::strcpy(buffer, "same");
    EXPECT_EQ(VLIBServiceCfgStringValueGet("svc", "absent", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "same");
    // init_job_map exists but is an object. That is a format failure, distinct from the 0 of an
    // absent member.
    EXPECT_EQ(VLIBServiceCfgStringValueGet("svc", "init_job_map", buffer, sizeof buffer), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    EXPECT_EQ(VLIBServiceCfgStringValueGet("missing", "display_name", buffer, sizeof buffer), -1);
    // A size of 0 leaves no room even for the terminator, so it is refused as a bad parameter.
    EXPECT_EQ(VLIBServiceCfgStringValueGet("svc", "display_name", buffer, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBServiceCfgStringValueGet("svc", nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);

    struct {
        const char *member;
        int expected;
    } packages[] = {
        {R"("is_package":"yes")", 1},       {R"("is_package":"YES")", 0},
        {R"("is_package":"yesplease")", 0}, {R"("is_package":"yes\u0000x")", 0},
        {R"("is_package":true)", 0},        {R"("other":"yes")", 0},
    };
    for (const auto &c : packages) {
        SCOPED_TRACE(c.member);
        WriteFile(DefaultFile("svc"), Default(c.member));
        EXPECT_EQ(VLIBServiceIsPackage("svc"), c.expected);
    }
    EXPECT_EQ(VLIBServiceIsPackage(nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBServiceCfgConfigInfoSet, ReadsEachKindFromItsPlace) {
    VELS_REQUIRE_SANDBOX();
    // "custom" is here twice as a decoy, once at the top level and once inside required_resource,
    // so a lookup in the wrong place or layer returns "base" or "rr".
    WriteFile(DefaultFile("svc"),
              R"({"auto_start":"yes","init_job_map":{"upstart":["u1","u2"],"sysv":["s1"]},
                  "required_resource":{"volume":["v1","v2"],"share":["sh"],"custom":["rr"]},
                  "required_velsservice":["req"],"conflict_velsservice":["con"],
                  "firewall_section_map":["fw"],"request_service":["ask"],
                  "custom":["base"]})");
    // The 5 is not a string and is skipped without failing the call: the expected list is
    // "vxo-upgrade" and "other".
    WriteFile(RuntimeFile("svc"), R"({"custom":["vxo-upgrade",5,"other"]})");
    struct {
        int kind;
        std::vector<std::string> expected;
    } cases[] = {
        {SERVICECFG_INFO_VOLUME, {"v1", "v2"}},
        {SERVICECFG_INFO_SHARE, {"sh"}},
        {SERVICECFG_INFO_UPSTART, {"u1", "u2"}},
        {SERVICECFG_INFO_SYSV, {"s1"}},
        {SERVICECFG_INFO_REQUIRED_SERVICE, {"req"}},
        {SERVICECFG_INFO_CONFLICT_SERVICE, {"con"}},
        {SERVICECFG_INFO_FIREWALL_SECTION, {"fw"}},
        {SERVICECFG_INFO_CUSTOM, {"vxo-upgrade", "other"}},
        {SERVICECFG_INFO_REQUEST_SERVICE, {"ask"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        List list;
        ASSERT_EQ(VLIBServiceCfgConfigInfoGet("svc", c.kind, list.ptr()), 0);
        EXPECT_EQ(list.entries(), c.expected);
    }
    // Entries the caller's list holds already are not repeated.
    List list{"v2"};
    // The list begins with "v2" and the file holds v1 and v2, so only "v1" is appended, behind the
    // existing entry.
    ASSERT_EQ(VLIBServiceCfgConfigInfoGet("svc", SERVICECFG_INFO_VOLUME, list.ptr()), 0);
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"v2", "v1"}));

    // No parent: nothing to add. A parent that is not an object: a format failure.
    WriteFile(DefaultFile("bare"), Default());
    List none;
    EXPECT_EQ(VLIBServiceCfgConfigInfoGet("bare", SERVICECFG_INFO_VOLUME, none.ptr()), 0);
    EXPECT_EQ(none.get()->count, 0);
    WriteFile(OverrideFile("bare"), R"({"required_resource":["v"]})");
    // The default file is still valid; the array comes in through the override and takes the place
    // of the parent in the merge. The failure therefore comes from the lookup, not from validating
    // the default file.
    EXPECT_EQ(VLIBServiceCfgConfigInfoGet("bare", SERVICECFG_INFO_VOLUME, none.ptr()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    EXPECT_EQ(VLIBServiceCfgConfigInfoGet("missing", SERVICECFG_INFO_VOLUME, none.ptr()), -1);
}

TEST(VLIBServiceCfgConfigInfoSet, CustomListLivesInTheRuntimeFile) {
    VELS_REQUIRE_SANDBOX();
    const std::string defaults = Default(R"("custom":["base"])");
    WriteFile(DefaultFile("svc"), defaults);
    List list{"vxo-upgrade", "b", "a"};
    // The entries are stored in the order given: "b" stays before "a".
    ASSERT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_CUSTOM, list.get()), 0);
    // Only the run-time layer is written. Members of the default file do not appear, which they
    // would if the merged object were saved.
    EXPECT_EQ(FileCompact(RuntimeFile("svc")), R"({"custom":["vxo-upgrade","b","a"]})");
    struct stat st;
    // The test made neither directory, so the call created both, with modes that have to hold
    // whatever it finds in place.
    for (const std::string &dir : {std::string("/run/velsservice"), kRuntimeDir}) {
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        // The mask 07777 takes in the set-id and sticky bits as well, so those have to be clear
        // too.
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        EXPECT_EQ(st.st_uid, 0u);
    }
    ASSERT_EQ(stat(RuntimeFile("svc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // svc.cfg is the only entry, so saving leaves no temporary file behind.
    EXPECT_EQ(vels::test::ListDir(kRuntimeDir), std::vector<std::string>{"svc.cfg"});

    // Other members of the run-time file stay; an empty or missing list removes the key.
    WriteFile(RuntimeFile("svc"), R"({"keep":1,"custom":["x"]})");
    List empty;
    ASSERT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_CUSTOM, empty.get()), 0);
    EXPECT_EQ(FileCompact(RuntimeFile("svc")), R"({"keep":1})");
    WriteFile(RuntimeFile("svc"), R"({"custom":["x"]})");
    ASSERT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_CUSTOM, nullptr), 0);
    // Removing the last member leaves a file with an empty object; the file itself is not deleted.
    EXPECT_EQ(FileCompact(RuntimeFile("svc")), "{}");
    // The default file is compared byte for byte, so even a rewrite with the same meaning but
    // other spacing would show.
    EXPECT_EQ(ReadFile(DefaultFile("svc")), defaults);
}

TEST(VLIBServiceCfgConfigInfoSet, DefaultKindsRewriteTheDefaultFile) {
    VELS_REQUIRE_SANDBOX();
    WriteFile(DefaultFile("svc"), Default(R"("required_resource":7,"display_name":"D")"));
    // The default file is invalid this way; a valid one gets its parent made when missing.
    List list{"volume1", "volume2"};
    // The parent is a number here. The call fails instead of replacing it with an object.
    EXPECT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_VOLUME, list.get()), -1);
    WriteFile(DefaultFile("svc"), Default(R"("display_name":"D")"));
    ASSERT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_VOLUME, list.get()), 0);
    // The parent that had to be made is added at the end, after the members the file already had.
    EXPECT_EQ(FileCompact(DefaultFile("svc")),
              R"({"auto_start":"yes","init_job_map":{"upstart":["job"]},"display_name":"D",)"
              R"("required_resource":{"volume":["volume1","volume2"]}})");
    ASSERT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_VOLUME, nullptr), 0);
    // A volume list that is present but empty makes a default file invalid, as the enumeration
    // test shows. Clearing the list must therefore take the key away and not store [].
    EXPECT_EQ(VLIBServiceCfgValidate(DefaultFile("svc").c_str()), 0);
    EXPECT_FALSE(FileExists(RuntimeFile("svc")));
}

TEST(VLIBServiceCfgConfigInfoSet, RequiredListIsNeverEmptied) {
    VELS_REQUIRE_SANDBOX();
    const std::string defaults = Default();
    WriteFile(DefaultFile("svc"), defaults);
    List empty;
    // A default file needs its upstart list to be valid. Were the list emptied, the next
    // enumeration would move the file to the error directory and the service would vanish, so the
    // call refuses and writes nothing.
    EXPECT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_UPSTART, empty.get()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(ReadFile(DefaultFile("svc")), defaults);
    // Proves the point of the refusal: the service is still listed afterwards.
    List names;
    ASSERT_EQ(VLIBServiceEnum(names.ptr()), 0);
    EXPECT_EQ(names.entries(), std::vector<std::string>{"svc"});
    // Replacing it is fine.
    List jobs{"new-job"};
    EXPECT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_UPSTART, jobs.get()), 0);
    List got;
    ASSERT_EQ(VLIBServiceCfgConfigInfoGet("svc", SERVICECFG_INFO_UPSTART, got.ptr()), 0);
    EXPECT_EQ(got.entries(), std::vector<std::string>{"new-job"});
}

TEST(VLIBServiceCfgConfigInfoSet, UnreadableFileIsNotReplaced) {
    VELS_REQUIRE_SANDBOX();
    // A regular file whose every read fails with EIO stands in for a failing disk.
    vels::test::MkdirP(kRuntimeDir);
    ASSERT_EQ(symlink("/proc/self/mem", RuntimeFile("svc").c_str()), 0);
    List list{"vxo-upgrade"};
    // Treating the failed read as an empty file would save a new one holding just this list and
    // lose whatever the old one held.
    EXPECT_EQ(VLIBServiceCfgConfigInfoSet("svc", SERVICECFG_INFO_CUSTOM, list.get()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. If the file had been replaced,
    // there would be a regular file here in place of the link.
    ASSERT_EQ(lstat(RuntimeFile("svc").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(vels::test::ListDir(kRuntimeDir), std::vector<std::string>{"svc.cfg"});
}

TEST(VLIBServiceCfgConfigInfoSet, NamesThatLeaveTheDirectoryAreRefused) {
    VELS_REQUIRE_SANDBOX();
    // An existing file outside the directory shows overwriting, while "evil" below shows creation.
    // The run-time directory is three levels deep, so "../../../tmp/x" would resolve to
    // /tmp/x.cfg.
    WriteFile("/tmp/x.cfg", R"({"custom":["kept"]})");
    List list{"written"};
    // "a/b" does not climb but names a subdirectory, and "." and ".." are refused although they
    // contain no slash.
    for (const char *name : {"../../../tmp/evil", "../../../tmp/x", "a/b", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VLIBServiceCfgConfigInfoSet(name, SERVICECFG_INFO_CUSTOM, list.get()), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_EQ(VLIBServiceCfgRootObjectGetByType(name, SERVICECFG_TYPE_RUNTIME), nullptr);
        // The object is valid, so the name is the only reason left for the refusal.
        Json obj(json_object_new_object());
        EXPECT_EQ(VLIBServiceCfgRootObjectSetByType(name, obj.get(), SERVICECFG_TYPE_RUNTIME), -1);
    }
    EXPECT_FALSE(FileExists("/tmp/evil.cfg"));
    EXPECT_EQ(FileCompact("/tmp/x.cfg"), R"({"custom":["kept"]})");
    // Not even the run-time directory was made, so the name is checked before anything is created.
    EXPECT_FALSE(FileExists("/run/velsservice"));
}

} // namespace
