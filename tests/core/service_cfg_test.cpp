// The service configuration's pure parts: the default file's checks, the overlay of files, the
// run key, arrays into string lists, paths, and writing an object to a file in a temporary dir.
#include <vlibc/error.h>
#include <vlibc/list.h>
#include <vlibc/service.h>

#include "service_cfg.h"
#include "support/files.h"

#include "support/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

using vels::test::TempDir;
using vlibc::servicecfg::JsonPtr;
using vlibc::servicecfg::ParseJson;

namespace {

JsonPtr Parse(const std::string &text) {
    JsonPtr obj = ParseJson(text);
    EXPECT_NE(obj, nullptr) << text;
    return obj;
}

std::string Compact(json_object *obj) {
    return json_object_to_json_string_ext(obj, JSON_C_TO_STRING_PLAIN);
}

using List = vlibc::SzListPtr;

using vels::test::Entries;

constexpr const char *kMinimal = R"({"auto_start":"yes","init_job_map":{"upstart":["job"]}})";

struct CheckCase {
    const char *json;
    bool valid;
};

TEST(VLIBServiceCfgValidate, TableOfDefaultFiles) {
    const CheckCase cases[] = {
        {kMinimal, true},
        // The required rows.
        {R"({"init_job_map":{"upstart":["job"]}})", false},
        {R"({"auto_start":"yes"})", false},
        {R"({"auto_start":"yes","init_job_map":{}})", false},
        {R"({"auto_start":"yes","init_job_map":{"sysv":["s"]}})", false},
        {R"({"auto_start":"yes","init_job_map":{"upstart":[]}})", false},
        {R"({"auto_start":"yes","init_job_map":[["job"]]})", false},
        {R"({"auto_start":true,"init_job_map":{"upstart":["job"]}})", false},
        {R"({"auto_start":null,"init_job_map":{"upstart":["job"]}})", false},
        // Optional rows: absent parent or key passes, a present key must have its type and a
        // present array must not be empty.
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"required_resource":{}})", true},
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},
             "required_resource":{"share":["s"]}})",
         true},
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},
             "required_resource":{"volume":[]}})",
         false},
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"required_resource":5})", false},
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"sysv":[]})", true},
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"],"sysv":[]}})", false},
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"stop_hook":["x"]})", false},
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"request_service":{}})", false},
        // Keys the table does not name are free.
        {R"({"auto_start":"yes","init_job_map":{"upstart":["j"]},"custom":7,"pause":1})", true},
        {R"(["auto_start"])", false},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.json);
        JsonPtr obj = Parse(c.json);
        EXPECT_EQ(vlibc::servicecfg::CheckObject(obj.get(), "test"), c.valid);
        if (!c.valid) {
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
        }
    }
}

TEST(ParseJson, FileReaderForms) {
    EXPECT_EQ(ParseJson(""), nullptr);
    EXPECT_EQ(ParseJson("{"), nullptr);
    EXPECT_EQ(ParseJson("null"), nullptr);
    EXPECT_EQ(ParseJson("{\"a\":}"), nullptr);
    // A value that runs to the end is complete; text after a complete value is ignored.
    JsonPtr number = ParseJson("12");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(json_object_get_int(number.get()), 12);
    JsonPtr trailing = ParseJson("{\"a\":1} tail");
    ASSERT_NE(trailing, nullptr);
    EXPECT_EQ(Compact(trailing.get()), R"({"a":1})");
    // Nesting beyond the parser's depth is refused, not followed.
    EXPECT_EQ(ParseJson(std::string(100, '[') + std::string(100, ']')), nullptr);
}

TEST(VLIBServiceCfgValidate, Files) {
    TempDir dir;
    vels::test::WriteFile(dir / "good.cfg", kMinimal);
    vels::test::WriteFile(dir / "text.cfg", "auto_start=yes\n");
    vels::test::WriteFile(dir / "bad.cfg", R"({"auto_start":"yes"})");
    struct {
        std::string path;
        int result, code;
    } cases[] = {
        {dir / "good.cfg", 0, 0},
        {dir / "missing.cfg", -1, 0x0700},
        {dir / "text.cfg", -1, ERR_BAD_FORMAT},
        {dir / "bad.cfg", -1, ERR_BAD_FORMAT},
        {dir.path(), -1, ERR_BAD_FORMAT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VLIBServiceCfgValidate(c.path.c_str()), c.result);
        EXPECT_EQ(VLIBCErrGet(), c.code);
    }
    EXPECT_EQ(VLIBServiceCfgValidate(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBServiceCfgRootObjectGet, TopLevelMembersReplacedWhole) {
    JsonPtr base =
        Parse(R"({"auto_start":"yes","init_job_map":{"upstart":["a"],"sysv":["s"]},"keep":1})");
    JsonPtr over = Parse(R"({"auto_start":"no","init_job_map":{"upstart":["b"]},"new":[1]})");
    vlibc::servicecfg::Overlay(base.get(), over.get());
    over.reset(); // the base holds its own references
    EXPECT_EQ(Compact(base.get()),
              R"({"keep":1,"auto_start":"no","init_job_map":{"upstart":["b"]},"new":[1]})");
    JsonPtr notObject = Parse("[1]");
    vlibc::servicecfg::Overlay(base.get(), notObject.get());
    EXPECT_EQ(json_object_object_length(base.get()), 4);
}

TEST(VLIBServiceCfgRunkeyGet, Table) {
    struct {
        const char *autoStart, *pause;
        int result;
        SERVICE_RUNKEY key;
    } cases[] = {
        {"yes", "", 0, SERVICE_RUNKEY_AUTO_START},
        {"YES", "yes", 0, SERVICE_RUNKEY_PAUSE},
        {"Yes", "YeS", 0, SERVICE_RUNKEY_PAUSE},
        {"yes", "no", 0, SERVICE_RUNKEY_AUTO_START},
        {"no", "yes", 0, SERVICE_RUNKEY_NO},
        {"NO", "", 0, SERVICE_RUNKEY_NO},
        {"pause", "", 0, SERVICE_RUNKEY_PAUSE},
        {"PAUSE", "no", 0, SERVICE_RUNKEY_PAUSE},
        {"", "", -1, SERVICE_RUNKEY_NO},
        {"maybe", "", -1, SERVICE_RUNKEY_NO},
        {"yes ", "", -1, SERVICE_RUNKEY_NO},
        // Too long for the 6-byte buffer: unknown, not the five characters it would be cut to.
        {"pauseX", "", -1, SERVICE_RUNKEY_NO},
        {"pause_when_idle", "", -1, SERVICE_RUNKEY_NO},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.autoStart) + "/" + c.pause);
        SERVICE_RUNKEY key = static_cast<SERVICE_RUNKEY>(0);
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(vlibc::servicecfg::RunkeyParse(c.autoStart, c.pause, &key), c.result);
        if (c.result == 0) {
            EXPECT_EQ(key, c.key);
        } else {
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
        }
    }
    // A string with a zero inside is compared whole.
    SERVICE_RUNKEY key;
    EXPECT_EQ(vlibc::servicecfg::RunkeyParse(std::string_view("no\0x", 4), "", &key), -1);
}

TEST(VLIBServiceCfgListGetFromArray, AppendsNewStringsOnly) {
    JsonPtr obj = Parse(R"({"names":["a","b",3,"a",null,"c",{"x":1}],"str":"a","obj":{}})");
    List list(VLIBCSzListAlloc(0));
    VLIBSZLIST *raw = list.release();
    ASSERT_GE(VLIBCSzListPush(&raw, "c"), 0);
    EXPECT_EQ(VLIBServiceCfgListGetFromArray(obj.get(), "names", &raw), 3);
    EXPECT_EQ(Entries(raw), (std::vector<std::string>{"c", "a", "b"}));
    for (const char *key : {"missing", "str", "obj"})
        EXPECT_EQ(VLIBServiceCfgListGetFromArray(obj.get(), key, &raw), 0) << key;
    EXPECT_EQ(raw->count, 3);
    list.reset(raw);

    VLIBSZLIST *none = nullptr;
    EXPECT_EQ(VLIBServiceCfgListGetFromArray(obj.get(), "names", &none), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBServiceCfgListGetFromArray(nullptr, "names", &raw), -1);
}

TEST(VLIBServiceCfgListGetFromArray, GrowsTheCallersList) {
    std::string json = "{\"names\":[";
    for (int i = 0; i < 200; ++i)
        json += (i ? ",\"" : "\"") + std::string(20, 'a') + std::to_string(i) + "\"";
    json += "]}";
    JsonPtr obj = Parse(json);
    VLIBSZLIST *raw = VLIBCSzListAlloc(0);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(VLIBServiceCfgListGetFromArray(obj.get(), "names", &raw), 200);
    EXPECT_EQ(std::string(VLIBCSzListGet(raw, 199)), std::string(20, 'a') + "199");
    VLIBCSzListFree(raw);
}

TEST(VLIBServiceCfgConfigPathGet, TypesNamesAndBuffers) {
    char path[256];
    struct {
        int type;
        const char *service;
        const char *expected;
    } ok[] = {
        {SERVICECFG_TYPE_DEFAULT, "nfs", "/usr/vels/etc/velsservice.d/nfs.cfg"},
        {SERVICECFG_TYPE_OVERRIDE, "nfs", "/usr/vels/etc/velsservice.override/nfs.cfg"},
        {SERVICECFG_TYPE_RUNTIME, "pkg-a.b", "/run/velsservice/service/pkg-a.b.cfg"},
        {SERVICECFG_TYPE_RUNTIME, "...", "/run/velsservice/service/....cfg"},
    };
    for (const auto &c : ok) {
        ASSERT_EQ(VLIBServiceCfgConfigPathGet(c.type, c.service, path, sizeof path), 0);
        EXPECT_STREQ(path, c.expected);
    }
    // Cut to the buffer, as snprintf does.
    ASSERT_EQ(VLIBServiceCfgConfigPathGet(SERVICECFG_TYPE_RUNTIME, "nfs", path, 5), 0);
    EXPECT_STREQ(path, "/run");

    struct {
        int type;
        const char *service;
        char *buffer;
        int size;
    } bad[] = {
        {3, "nfs", path, 256},
        {-1, "nfs", path, 256},
        {0, nullptr, path, 256},
        {0, "nfs", nullptr, 256},
        {0, "nfs", path, 0},
        // Names that would leave the configuration directory.
        {SERVICECFG_TYPE_RUNTIME, "../../../tmp/x", path, 256},
        {SERVICECFG_TYPE_RUNTIME, "a/b", path, 256},
        {SERVICECFG_TYPE_RUNTIME, ".", path, 256},
        {SERVICECFG_TYPE_RUNTIME, "..", path, 256},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.service ? c.service : "(null)");
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VLIBServiceCfgConfigPathGet(c.type, c.service, c.buffer, c.size), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
}

TEST(VLIBServiceCfgRootObjectSet, CreatesDirectoriesAndReplacesWhole) {
    TempDir dir;
    std::string target = dir / "a/b/svc.cfg";
    JsonPtr first = Parse(R"({"custom":["x"],"auto_start":"no"})");
    umask(077); // the file's and the directories' modes do not depend on the caller's umask
    ASSERT_EQ(VLIBServiceCfgRootObjectSet(target.c_str(), first.get()), 0);
    umask(022);
    struct stat st;
    ASSERT_EQ(stat((dir / "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    JsonPtr back(json_object_from_file(target.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(json_object_equal(back.get(), first.get()));
    // Pretty-printed.
    EXPECT_NE(vels::test::ReadFile(target).find('\n'), std::string::npos);

    JsonPtr second = Parse(R"({"custom":[]})");
    ASSERT_EQ(VLIBServiceCfgRootObjectSet(target.c_str(), second.get()), 0);
    back.reset(json_object_from_file(target.c_str()));
    EXPECT_TRUE(json_object_equal(back.get(), second.get()));
    EXPECT_EQ(vels::test::ListDir(dir / "a/b"), std::vector<std::string>{"svc.cfg"});
}

TEST(VLIBServiceCfgRootObjectSet, FailedRenameLeavesTargetAndNoTemporary) {
    TempDir dir;
    // A non-empty directory cannot be replaced by a file.
    vels::test::WriteFile(dir / "svc.cfg/inside", "kept");
    JsonPtr obj = Parse("{}");
    EXPECT_EQ(VLIBServiceCfgRootObjectSet((dir / "svc.cfg").c_str(), obj.get()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_RENAME_FAILED);
    EXPECT_EQ(vels::test::ReadFile(dir / "svc.cfg/inside"), "kept");
    EXPECT_EQ(vels::test::ListDir(dir.path()), std::vector<std::string>{"svc.cfg"});

    EXPECT_EQ(VLIBServiceCfgRootObjectSet(nullptr, obj.get()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBServiceCfgRootObjectSet((dir / "x.cfg").c_str(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBServiceCfgConfigInfoSet, KindsAreSingleRowsOnly) {
    List list(VLIBCSzListAlloc(0));
    VLIBSZLIST *raw = list.get();
    for (int kind : {0, 0x003, 0x200, 0x180, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(VLIBServiceCfgConfigInfoGet("svc", kind, &raw), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_EQ(VLIBServiceCfgConfigInfoSet("svc", kind, raw), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
}

} // namespace
