// Readers of the version records and the payload list, on directories of the test's own.
#include "support/files.h"

#include <updt/info.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using vels::test::MkdirP;
using vels::test::TempDir;
using vels::test::WriteFile;
using vels::test::WriteSettings;

using Settings = std::vector<std::pair<std::string, std::string>>;

Settings Without(Settings s, const std::string &key) {
    std::erase_if(s, [&](const auto &kv) { return kv.first == key; });
    return s;
}

Settings With(Settings s, const std::string &key, const std::string &value) {
    for (auto &kv : s)
        if (kv.first == key)
            kv.second = value;
    return s;
}

const Settings kSystemVersion = {{"majorversion", "7"},
                                 {"minorversion", "1"},
                                 {"buildphase", "3"},
                                 {"productversion", "7.1"},
                                 {"buildnumber", "42218"}};
const Settings kSystemConf = {{"unique", "vels_x86_64_ds9"}, {"os_name", "VXO"}};

class GetSystemInfo : public ::testing::Test {
  protected:
    TempDir root;
    void Write(const Settings &version, const Settings &conf) {
        WriteSettings(root / "etc.defaults/VERSION", version);
        WriteSettings(root / "etc.defaults/velsinfo.conf", conf);
    }
    int Read(UPDT_SYSTEM_INFO *info, int *err) {
        return UPDTGetSystemInfo(root.path().c_str(), info, err);
    }
};

TEST_F(GetSystemInfo, ReadsTheRecord) {
    Write(kSystemVersion, Without(kSystemConf, "os_name"));
    UPDT_SYSTEM_INFO info{};
    int err = -1;
    ASSERT_EQ(Read(&info, &err), 0);
    EXPECT_EQ(info.majorversion, 7);
    EXPECT_EQ(info.minorversion, 1);
    EXPECT_EQ(info.versioncode, 701);
    EXPECT_EQ(info.buildphase, 3);
    EXPECT_EQ(info.buildnumber, 42218);
    EXPECT_STREQ(info.productversion, "7.1");
    EXPECT_STREQ(info.unique, "vels_x86_64_ds9");
    EXPECT_STREQ(info.os_name, "VXO"); // the default when the key is absent
    EXPECT_EQ(err, -1);
}

TEST_F(GetSystemInfo, MissingOrBadKeys) {
    struct Case {
        Settings version;
        Settings conf;
        int err; // 0: accepted
    } cases[] = {
        {kSystemVersion, Without(kSystemConf, "unique"), UPDT_ERR_SYS_UNIQUE},
        {Without(kSystemVersion, "majorversion"), kSystemConf, UPDT_ERR_SYS_VERSION},
        {Without(kSystemVersion, "minorversion"), kSystemConf, UPDT_ERR_SYS_VERSION},
        {Without(kSystemVersion, "buildphase"), kSystemConf, UPDT_ERR_SYS_VERSION},
        {Without(kSystemVersion, "buildnumber"), kSystemConf, UPDT_ERR_SYS_VERSION},
        {With(kSystemVersion, "buildnumber", "0"), kSystemConf, UPDT_ERR_SYS_VERSION},
        {With(With(kSystemVersion, "majorversion", "0"), "minorversion", "99"), kSystemConf,
         UPDT_ERR_SYS_VERSION},
        {With(With(kSystemVersion, "majorversion", "1"), "minorversion", "0"), kSystemConf, 0},
        {Without(kSystemVersion, "productversion"), kSystemConf, 0},
        // A value longer than its buffer counts as missing.
        {With(kSystemVersion, "majorversion", "1234"), kSystemConf, UPDT_ERR_SYS_VERSION},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Write(cases[i].version, cases[i].conf);
        UPDT_SYSTEM_INFO info{};
        int err = 0;
        EXPECT_EQ(Read(&info, &err), cases[i].err == 0 ? 0 : -1) << "case " << i;
        EXPECT_EQ(err, cases[i].err) << "case " << i;
    }
    int err = 0;
    EXPECT_EQ(UPDTGetSystemInfo(nullptr, nullptr, &err), -1);
}

const Settings kPatchVersion = {
    {"unique", "vels_x86_64_ds9"}, {"majorversion", "7"},
    {"minorversion", "2"},         {"buildphase", "1"},
    {"productversion", "7.2"},     {"buildnumber", "64570"},
    {"extractsize", "1048576"},    {"packageextractsize", "2048"},
    {"indexdbextractsize", "30"},  {"velshdpackimgextractsize", "40"},
};

TEST(GetPatchInfo, ReadsTheRecord) {
    TempDir dir;
    WriteSettings(dir / "VERSION", kPatchVersion);
    UPDT_PATCH_INFO info;
    memset(&info, 0xA5, sizeof(info));
    int err = -1;
    ASSERT_EQ(UPDTGetPatchInfo(dir.path().c_str(), &info, &err), 0);
    EXPECT_STREQ(info.unique, "vels_x86_64_ds9");
    EXPECT_STREQ(info.productversion, "7.2");
    EXPECT_EQ(info.majorversion, 7);
    EXPECT_EQ(info.minorversion, 2);
    EXPECT_EQ(info.versioncode, 702);
    EXPECT_EQ(info.buildphase, 1);
    EXPECT_EQ(info.buildnumber, 64570);
    EXPECT_EQ(info.extractsize, 1048576u);
    EXPECT_EQ(info.packageextractsize, 2048u);
    EXPECT_EQ(info.indexdbextractsize, 30u);
    EXPECT_EQ(info.velshdpackimgextractsize, 40u);
}

TEST(GetPatchInfo, MissingFileOrKeys) {
    TempDir dir;
    struct Case {
        const char *drop; // key left out, or nullptr
        int err;
    } cases[] = {
        {"unique", UPDT_ERR_PATCH_UNIQUE},
        {"majorversion", UPDT_ERR_PATCH_VERSION},
        {"buildnumber", UPDT_ERR_PATCH_VERSION},
        {"extractsize", UPDT_ERR_PATCH_VERSION},
        {"velshdpackimgextractsize", UPDT_ERR_PATCH_VERSION},
        {"productversion", 0},
    };
    for (const auto &c : cases) {
        WriteSettings(dir / "VERSION", Without(kPatchVersion, c.drop));
        UPDT_PATCH_INFO info{};
        int err = 0;
        EXPECT_EQ(UPDTGetPatchInfo(dir.path().c_str(), &info, &err), c.err == 0 ? 0 : -1) << c.drop;
        EXPECT_EQ(err, c.err) << c.drop;
    }
    // Empty, unreadable by its owner, or not a regular file.
    struct File {
        const char *what;
        void (*make)(const std::string &);
    } files[] = {
        {"empty", [](const std::string &p) { WriteFile(p, ""); }},
        {"mode 0", [](const std::string &p) { WriteSettings(p, kPatchVersion, 0); }},
        {"mode 0044", [](const std::string &p) { WriteSettings(p, kPatchVersion, 0044); }},
        {"directory", [](const std::string &p) { MkdirP(p); }},
    };
    for (const auto &f : files) {
        TempDir d;
        f.make(d / "VERSION");
        UPDT_PATCH_INFO info{};
        int err = 0;
        EXPECT_EQ(UPDTGetPatchInfo(d.path().c_str(), &info, &err), -1) << f.what;
        EXPECT_EQ(err, UPDT_ERR_PATCH_VERSION) << f.what;
    }
}

class ListPayload : public ::testing::Test {
  protected:
    TempDir dir;
    void Populate() {
        for (const char *name : {"VelsUpgrade.tar", "zImage", "rd.gz", "hda1.tgz", "checksum.vels",
                                 "updater_manutil", "configupdate"})
            WriteFile(dir / name, "x");
        MkdirP(dir / "sas_fw_upgrade_tool");
        MkdirP(dir / "texts");
        ASSERT_EQ(symlink("zImage", (dir / "link").c_str()), 0);
    }
};

TEST_F(ListPayload, ListsPayloadFilesOnly) {
    Populate();
    char rows[16][UPDT_PAYLOAD_ROW];
    int count = -1;
    ASSERT_EQ(UPDTListPayload(dir.path().c_str(), rows, sizeof(rows), &count), 0);
    std::vector<std::string> names(rows, rows + count);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"VelsUpgrade.tar", "rd.gz", "sas_fw_upgrade_tool",
                                               "zImage"}));
}

TEST_F(ListPayload, NeverWritesPastTheBuffer) {
    for (const char *name : {"a", "b", "c"})
        WriteFile(dir / name, "x");
    // Rows are whole 256-byte pieces of the caller's buffer: 300 bytes hold one name, and the
    // bytes after the 300 stay untouched.
    std::vector<char> buf(size_t{4} * UPDT_PAYLOAD_ROW, '#');
    auto *rows = reinterpret_cast<char(*)[UPDT_PAYLOAD_ROW]>(buf.data());
    int count = -1;
    EXPECT_EQ(UPDTListPayload(dir.path().c_str(), rows, 300, &count), -7);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(std::all_of(buf.begin() + 300, buf.end(), [](char c) { return c == '#'; }));

    count = -1;
    EXPECT_EQ(UPDTListPayload(dir.path().c_str(), rows, size_t{2} * UPDT_PAYLOAD_ROW, &count), -7);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(UPDTListPayload(dir.path().c_str(), rows, size_t{3} * UPDT_PAYLOAD_ROW, &count), 0);
    EXPECT_EQ(count, 3);
}

TEST_F(ListPayload, BadArguments) {
    char rows[1][UPDT_PAYLOAD_ROW];
    int count = 0;
    EXPECT_EQ(UPDTListPayload(nullptr, rows, sizeof(rows), &count), -1);
    EXPECT_EQ(UPDTListPayload(dir.path().c_str(), rows, 0, &count), -1);
    EXPECT_EQ(UPDTListPayload(dir.path().c_str(), nullptr, sizeof(rows), &count), -1);
    EXPECT_EQ(UPDTListPayload((dir / "missing").c_str(), rows, sizeof(rows), &count), -5);
}

} // namespace
