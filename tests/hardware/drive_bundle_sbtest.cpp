// The drive attribute database through the appliance's paths: the installed file, the working
// copy in /tmp and what is refused there.
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/drive_bundle.h>
#include <vlibc/error.h>

#include "velshw_drive_bundle_internal.h"
#include "velshw_json.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

constexpr const char *kInstalled = "/var/lib/drive_attribute/drive_attribute.db";
constexpr const char *kWorking = "/tmp/drive_attribute.db";
constexpr const char *kInstalledDb = R"({"VX HAT5300-8T": {"is_bundle": 1}, "Listed": 5})";
constexpr const char *kWorkingDb = R"({"VX HAT5300-8T": {"is_bundle": 0, "copy": 1}})";

// The "is_bundle" value the loaded database gives the bundle model, or -1 for no database.
int BundleFlag() {
    velshw::JsonPtr db(velshw::DriveAttributeDbLoad());
    if (!db)
        return -1;
    velshw::JsonPtr model(velshw::DriveAttributeDbModelLookup(db.get(), "VX HAT5300-8T"));
    if (!model)
        return -2;
    json_object *flag = nullptr;
    json_object_object_get_ex(model.get(), "is_bundle", &flag);
    return json_object_get_int(flag);
}

struct stat Lstat(const char *path) {
    struct stat st {};
    EXPECT_EQ(lstat(path, &st), 0) << path;
    return st;
}

TEST(DriveAttributeDbLoad, InstalledFileIsCopiedToTheWorkingCopy) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    EXPECT_EQ(BundleFlag(), 1);
    struct stat st = Lstat(kWorking);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Only the copy is left in /tmp, no temporary name.
    for (const std::string &name : vt::ListDir("/tmp"))
        EXPECT_EQ(name.find("drive_attribute.db."), std::string::npos) << name;
    // The copy is used from now on, even when the installed file changes.
    vt::WriteFile(kInstalled, R"({"VX HAT5300-8T": {"is_bundle": 7}})");
    EXPECT_EQ(BundleFlag(), 1);
}

TEST(DriveAttributeDbLoad, WorkingCopyWinsOverTheInstalledFile) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    vt::WriteFile(kWorking, kWorkingDb);
    EXPECT_EQ(BundleFlag(), 0);
    EXPECT_EQ(vt::ReadFile(kWorking), kWorkingDb);
}

// A link planted in /tmp is neither read nor written through: the copy replaces the link.
TEST(DriveAttributeDbLoad, PlantedLinkIsNotFollowed) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    vt::WriteFile("/etc/planted.db", kWorkingDb);
    ASSERT_EQ(symlink("/etc/planted.db", kWorking), 0);
    EXPECT_EQ(BundleFlag(), 1);
    EXPECT_TRUE(S_ISREG(Lstat(kWorking).st_mode));
    EXPECT_EQ(vt::ReadFile("/etc/planted.db"), kWorkingDb);
    EXPECT_TRUE(vt::SyslogContains("/tmp/drive_attribute.db is a link, not trusted"));
}

TEST(DriveAttributeDbLoad, CopyOfAnotherUserIsNotTrusted) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    vt::WriteFile(kWorking, kWorkingDb);
    ASSERT_EQ(chown(kWorking, 1000, 1000), 0);
    EXPECT_EQ(BundleFlag(), 1);
    EXPECT_EQ(Lstat(kWorking).st_uid, 0u);
    EXPECT_TRUE(vt::SyslogContains("/tmp/drive_attribute.db is not owned by root, not trusted"));
}

TEST(DriveAttributeDbLoad, NoDatabaseAnywhere) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(BundleFlag(), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
    EXPECT_TRUE(vt::SyslogContains("drive_bundle/drive_attribute_db_load.cpp:"));
    EXPECT_TRUE(vt::SyslogContains("drive_attribute.db not exits in cache and disk"));
}

TEST(DriveAttributeDbLoad, BrokenFilesLoadNothing) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *installed, *working;
    } cases[] = {
        {R"({"VX HAT5300-8T": {"is_bundle": 1)", nullptr},
        {"[1, 2]", nullptr},
        {kInstalledDb, "{\"VX HAT5300-8T\": "},
        {kInstalledDb, "\"text\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + (c.working ? c.working : "(none)"));
        unlink(kWorking);
        vt::WriteFile(kInstalled, c.installed);
        if (c.working != nullptr)
            vt::WriteFile(kWorking, c.working);
        EXPECT_EQ(BundleFlag(), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
        // A broken installed file is not copied.
        if (c.working == nullptr) {
            EXPECT_FALSE(vt::FileExists(kWorking));
        }
    }
    EXPECT_TRUE(vt::SyslogContains("Failed to load DB /tmp/drive_attribute.db"));
}

TEST(DriveAttributeDbModelLookup, ListedUnlistedAndBroken) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    velshw::JsonPtr db(velshw::DriveAttributeDbLoad());
    ASSERT_TRUE(db);
    velshw::JsonPtr found(velshw::DriveAttributeDbModelLookup(db.get(), "VX HAT5300-8T"));
    EXPECT_TRUE(found);
    EXPECT_EQ(velshw::DriveAttributeDbModelLookup(db.get(), "VX HAT5300"), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(velshw::DriveAttributeDbModelLookup(db.get(), "Listed"), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    // The reference outlives the database.
    db.reset();
    json_object *flag = nullptr;
    EXPECT_TRUE(json_object_object_get_ex(found.get(), "is_bundle", &flag));
}

} // namespace
