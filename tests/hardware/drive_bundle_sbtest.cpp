// The drive attribute database through the appliance's paths: the installed file, the working
// copy in /tmp and what is refused there.
#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/drive_bundle.h>
#include <vlibc/error.h>

#include "drive_bundle/velshw_drive_bundle_internal.h"
#include "velshw_json.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

// The loader under test uses these two absolute paths on its own, so the tests have to place real
// files there. That is why each test asks for the sandbox before it writes anything.
constexpr const char *kInstalled = "/var/lib/drive_attribute/drive_attribute.db";
constexpr const char *kWorking = "/tmp/drive_attribute.db";
// Both databases list the same model with different flags, 1 here and 0 in the working copy, so
// the number returned by BundleFlag tells which file was read. "Listed" holds a number instead of
// an object and serves the lookup's bad-format case.
constexpr const char *kInstalledDb = R"({"VX HAT5300-8T": {"is_bundle": 1}, "Listed": 5})";
constexpr const char *kWorkingDb = R"({"VX HAT5300-8T": {"is_bundle": 0, "copy": 1}})";

// The "is_bundle" value the loaded database gives the bundle model, or -1 for no database.
int BundleFlag() {
    velshw::JsonPtr db(velshw::DriveAttributeDbLoad());
    if (!db)
        return -1;
    // A database without the model gives -2, which keeps a missing entry apart from a missing
    // database (-1) and from a flag of 0.
    velshw::JsonPtr model(velshw::DriveAttributeDbModelLookup(db.get(), "VX HAT5300-8T"));
    if (!model)
        return -2;
    json_object *flag = nullptr;
    // The flag is borrowed from the model and must not be released here. If the key is absent it
    // stays null, which json-c reads as 0.
    json_object_object_get_ex(model.get(), "is_bundle", &flag);
    return json_object_get_int(flag);
}

// Uses lstat so that a symbolic link is reported as a link and not as its target. A failure is
// recorded without ending the test, and the caller then gets a zeroed structure.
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
    // The mask keeps the set-id and sticky bits besides the permissions, so an unexpected special
    // bit fails the comparison too.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Only the copy is left in /tmp, no temporary name.
    for (const std::string &name : vt::ListDir("/tmp"))
        EXPECT_EQ(name.find("drive_attribute.db."), std::string::npos) << name;
    // The copy is used from now on, even when the installed file changes.
    vt::WriteFile(kInstalled, R"({"VX HAT5300-8T": {"is_bundle": 7}})");
    // The installed file now says 7, so reading it again would show here; 1 can only come from the
    // copy made by the first load.
    EXPECT_EQ(BundleFlag(), 1);
}

TEST(DriveAttributeDbLoad, WorkingCopyWinsOverTheInstalledFile) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    vt::WriteFile(kWorking, kWorkingDb);
    EXPECT_EQ(BundleFlag(), 0);
    // The working copy is compared byte for byte, since a load that refreshed it from the
    // installed file would change its contents.
    EXPECT_EQ(vt::ReadFile(kWorking), kWorkingDb);
}

// A link planted in /tmp is neither read nor written through: the copy replaces the link.
TEST(DriveAttributeDbLoad, PlantedLinkIsNotFollowed) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    vt::WriteFile("/etc/planted.db", kWorkingDb);
    // The link's target is a valid database with flag 0. If the link were followed, the load would
    // succeed and return 0, so the 1 expected below shows that the installed file was used.
    ASSERT_EQ(symlink("/etc/planted.db", kWorking), 0);
    EXPECT_EQ(BundleFlag(), 1);
    EXPECT_TRUE(S_ISREG(Lstat(kWorking).st_mode));
    // Unchanged contents of the target show that the new copy was not written through the link.
    EXPECT_EQ(vt::ReadFile("/etc/planted.db"), kWorkingDb);
    EXPECT_TRUE(vt::SyslogContains("/tmp/drive_attribute.db is a link, not trusted"));
}

TEST(DriveAttributeDbLoad, CopyOfAnotherUserIsNotTrusted) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    vt::WriteFile(kWorking, kWorkingDb);
    // The contents stay valid and just the owner changes, so the refusal can come from nothing
    // else. If chown fails the test stops, because the checks below would have no meaning.
    ASSERT_EQ(chown(kWorking, 1000, 1000), 0);
    EXPECT_EQ(BundleFlag(), 1);
    EXPECT_EQ(Lstat(kWorking).st_uid, 0u);
    EXPECT_TRUE(vt::SyslogContains("/tmp/drive_attribute.db is not owned by root, not trusted"));
}

// Root's, but anyone may have written it: replaced by a copy of the installed file.
TEST(DriveAttributeDbLoad, WorldWritableCopyIsNotTrusted) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kInstalledDb);
    vt::WriteFile(kWorking, kWorkingDb);
    // The mode is set with chmod because chmod, unlike file creation, is not reduced by the umask.
    ASSERT_EQ(chmod(kWorking, 0666), 0);
    EXPECT_EQ(BundleFlag(), 1);
    EXPECT_EQ(Lstat(kWorking).st_mode & 07777, 0644u);
    // The owner is still root here, so the refusal must not be logged with the reason that belongs
    // to the ownership case.
    EXPECT_FALSE(vt::SyslogContains("not owned by root"));
}

TEST(DriveAttributeDbLoad, NoDatabaseAnywhere) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(BundleFlag(), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
    EXPECT_TRUE(vt::SyslogContains("drive_bundle/drive_bundle_drive_attribute_db.cpp:"));
    // The text is matched exactly as it is logged, spelling included, so this line and the
    // loader's message have to change together.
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
    // A null working entry leaves the installed file as the sole source. The last two cases have a
    // good installed file and still expect -1: a broken working copy makes the load fail and is
    // not replaced from the installed file.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + (c.working ? c.working : "(none)"));
        // An existing working copy takes precedence over the installed file, so one left by the
        // previous case would decide this one.
        unlink(kWorking);
        vt::WriteFile(kInstalled, c.installed);
        if (c.working != nullptr)
            vt::WriteFile(kWorking, c.working);
        // The expected value is -1 and not -2: JSON that parses but is no object, such as the
        // array, has to be refused by the load itself and not later by the model lookup.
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
    // Model names are compared whole: "VX HAT5300" is a prefix of a listed name and is still not
    // found.
    EXPECT_EQ(velshw::DriveAttributeDbModelLookup(db.get(), "VX HAT5300"), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_KEY_NOT_FOUND);
    // The key exists but its value is the number 5, so the error is a bad format and not a missing
    // key.
    EXPECT_EQ(velshw::DriveAttributeDbModelLookup(db.get(), "Listed"), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    // The reference outlives the database.
    db.reset();
    json_object *flag = nullptr;
    EXPECT_TRUE(json_object_object_get_ex(found.get(), "is_bundle", &flag));
}

// The disk's model comes from the storage service's cache, else from sysfs.
void ModelIs(const char *cached, const char *sysfs) {
    // Nothing is written when cached is null, and an earlier cache file is not removed either; a
    // caller that loops over cases has to unlink it first.
    vt::FabricateSys("block");
    vt::WriteSysFile("block/sda/device/model", sysfs);
    if (cached != nullptr)
        vt::WriteFile("/run/velsstorage/disks/sda/model", cached);
}

constexpr const char *kBundleDb = R"({
  "VX HAT5300-8T": {"is_bundle": 1, "bundle_reserve_1": 4, "bundle_smart_attrs": {
    "avg_erase_count": {"id": 173, "mask": "ffff", "shift": 0},
    "power_on_hour": {"id": 9, "mask": "ffffffff", "shift": 0},
    "later_bad_block_count": {"id": 5, "mask": "ffff", "shift": 8}}},
  "ST4000NE001": {"is_bundle": 0},
  "BROKEN": {"is_bundle": 1}})";

TEST(VELSDriveBundleModelConfGet, ModelsOfTheDatabase) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kInstalled, kBundleDb);
    struct Case {
        const char *cached, *sysfs;
        int result;
    } cases[] = {
        {" VX HAT5300-8T \n", "OTHER\n", DRIVE_BUNDLE_CONF_FOUND}, // cache wins, trimmed
        {nullptr, "VX HAT5300-8T\n", DRIVE_BUNDLE_CONF_FOUND},     // no cache: sysfs
        {nullptr, "ST4000NE001\n", DRIVE_BUNDLE_CONF_NOT_BUNDLE},
        {nullptr, "WD40EFRX-68N32N0\n", DRIVE_BUNDLE_CONF_NOT_LISTED},
        {nullptr, "BROKEN\n", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sysfs);
        unlink("/run/velsstorage/disks/sda/model");
        ModelIs(c.cached, c.sysfs);
        DRIVE_BUNDLE_MODEL_CONF *conf = nullptr;
        EXPECT_EQ(VELSDriveBundleModelConfGet("/dev/sda", &conf), c.result);
        // The out pointer is set exactly when the result is FOUND; a caller can rely on null for
        // the other results, errors included.
        EXPECT_EQ(conf != nullptr, c.result == DRIVE_BUNDLE_CONF_FOUND);
        if (conf != nullptr) {
            EXPECT_EQ(conf->reserve, 4);
            // The attribute that is read last stands at the head of the list, so the first element
            // is the later bad block count with its shift of 8.
            EXPECT_EQ(conf->pAttrs->kind, DRIVE_BUNDLE_ATTR_LATER_BAD_BLOCK_COUNT);
            EXPECT_EQ(conf->pAttrs->shift, 8);
        }
        // This also runs for the cases that found nothing, so the free function has to accept a
        // pointer to null.
        VELSDriveBundleModelConfFree(&conf);
    }
    // An out pointer that already holds a configuration is refused.
    DRIVE_BUNDLE_MODEL_CONF held = {};
    // The held configuration lives on the stack. The call must refuse it without overwriting or
    // freeing it, and it must not be passed to the free function.
    DRIVE_BUNDLE_MODEL_CONF *conf = &held;
    EXPECT_EQ(VELSDriveBundleModelConfGet("/dev/sda", &conf), -1);
    EXPECT_EQ(VELSDriveBundleModelConfGet(nullptr, &conf), -1);
    EXPECT_TRUE(vt::SyslogContains("Invalid input arguments"));
}

TEST(VELSDriveBundleModelConfGet, MissingDatabase) {
    VELS_REQUIRE_SANDBOX();
    // The model can be read from sysfs while neither database file is written, so the failure
    // comes from the database alone.
    ModelIs(nullptr, "VX HAT5300-8T\n");
    DRIVE_BUNDLE_MODEL_CONF *conf = nullptr;
    EXPECT_EQ(VELSDriveBundleModelConfGet("/dev/sda", &conf), -1);
    EXPECT_TRUE(vt::SyslogContains("drive_attribute.db not exits in cache and disk"));
    EXPECT_TRUE(vt::SyslogContains("Failed to load attribute DB of disk /dev/sda"));
    EXPECT_EQ(VELSDriveAttributeDbModelGet(nullptr), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VELSSSDIsBundleSSD, CachedAnswer) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *cached;
        int result;
    } cases[] = {{"1\n", 1}, {"1", 1}, {"0\n", 0}, {"2\n", 0}, {"yes\n", 0}, {"", 0}};
    // Just "1", with or without a newline, counts as yes. Other contents such as "2" or "yes" give
    // 0 and not an error, while a null device gives -1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cached);
        vt::WriteFile("/run/velsstorage/disks/sda/is_bundle_ssd", c.cached);
        EXPECT_EQ(VELSSSDIsBundleSSD("/dev/sda"), c.result);
    }
    EXPECT_EQ(VELSSSDIsBundleSSD(nullptr), -1);
    EXPECT_EQ(VELSSSDIsBundleSSDNoCache(nullptr), -1);
    EXPECT_TRUE(vt::SyslogContains("Invalide input parameters"));
}

// Without a cached answer it is worked out: a rotating disk is not a bundle SSD.
TEST(VELSSSDIsBundleSSD, RotatingDiskWithoutCache) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateSys("block");
    vt::WriteSysFile("block/sda/queue/rotational", "1\n");
    EXPECT_EQ(VELSSSDIsBundleSSD("/dev/sda"), 0);
    vt::WriteSysFile("block/sdb/device/model", "M\n");
    EXPECT_EQ(VELSSSDIsBundleSSD("/dev/sdb"), -1); // no rotational file: the test fails
    EXPECT_TRUE(vt::SyslogContains("Failed to check if /dev/sdb is ssd"));
}

} // namespace
