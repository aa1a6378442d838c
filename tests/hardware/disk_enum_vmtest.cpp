// Disk records, enumeration and its cache, temperature, compatibility, disk actions and bundle
// SSDs on the emulated disks of disk_enum_vmtest.vm, compared with what the kernel, sysfs and
// smartctl report for the same disks.
#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/syslog.h"
#include "support/vm.h"

#include <velshw/disk.h>
#include <velshw/disk_action.h>
#include <velshw/disk_compat.h>
#include <velshw/disk_info.h>
#include <velshw/disk_port.h>
#include <velshw/disk_temperature.h>
#include <velshw/drive_bundle.h>
#include <velshw/smart.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

// Compares what the disk library returns with an independent reading of the same emulated disks:
// the values declared in one table, smartctl output, or files a test has just written. Checks are
// tied to a disk by its serial, and the device name is looked up from it when needed, because
// names can differ between boots. A global environment writes the appliance settings before the
// first test, and the later tests build on them. None of these tests asks for a sandbox, so the
// temperature tests remove the override files they put in /tmp.
struct Declared {
    const char *serial, *model;
    unsigned long long bytes;
    bool internal;
};
// Four rows are internal and one is not; the counts 4, 1 and 5 expected by the tests come from
// this split, so a new row changes them. Sizes are in bytes: 64ULL << 20 is 67108864.
const Declared kDisks[] = {
    {"VENUM-0001", "VELS HD4000 SATA", 64ULL << 20, true},
    {"VENUM-0002", "VELS SSD 240", 32ULL << 20, true},
    {"VENUM-0003", "WD40EFRX-68N32N0", 48ULL << 20, true},
    {"VENUM-0004", "VELS SCSI DISK", 16ULL << 20, true},
    {"VENUM-0005", "VELS USB KEY", 16ULL << 20, false},
};

// Dropping the first 5 characters, "/dev/", turns a path such as /dev/sdb into the bare name that
// szName holds.
std::string Name(const char *serial) {
    return vt::VmRequireDisk(serial).substr(5);
}

// Counts from zero, sda being 0 and sdc 2. The number serves as the bit position in the port
// masks, while location.index in a record is one higher.
int Index(const std::string &name) {
    return VELSDiskNameIndex(name.c_str());
}

// The appliance's settings for these disks: the port masks follow the names the disks got in
// this boot. Written once: the masks are read once per process.
class Appliance : public ::testing::Environment {
  public:
    void SetUp() override {
        // Outside the guest these disks do not exist, and the writes below would change the
        // settings of the host.
        if (!vt::InVm())
            return;
        unsigned long long internal = 0, usb = 0;
        // Each disk adds one bit to the mask of its kind: an internal disk that came up as sdc has
        // index 2 and adds 0x4. The ULL suffix keeps the shift 64 bits wide.
        for (const Declared &d : kDisks)
            (d.internal ? internal : usb) |= 1ULL << Index(Name(d.serial));
        // The longest text is "0x", 16 digits and the terminator, 19 bytes, so 32 are enough.
        char hex[2][32];
        snprintf(hex[0], sizeof(hex[0]), "0x%llx", internal);
        snprintf(hex[1], sizeof(hex[1]), "0x%llx", usb);
        // The model name matters beyond display: the compatibility database is looked for under
        // its lower-case form, vx1621_host_v7.db.
        vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"upnpmodelname", "VX1621"},
                                                          {"internalportcfg", hex[0]},
                                                          {"usbportcfg", hex[1]},
                                                          {"esataportcfg", "0x0"},
                                                          {"support_disk_compatibility", "yes"},
                                                          {"support_disk_status_debug", "yes"}});
        // Build 42218 with nano 3 lies exactly on the second version boundary of kCompatDb, and
        // the build alone also falls into the last version range of the TRIM_OFF action. Changing
        // either number changes the verdicts those tests expect.
        vt::WriteSettings("/etc.defaults/VERSION",
                          {{"buildnumber", "42218"}, {"base", "42218"}, {"nano", "3"}});
    }
};
// Registered during static initialisation, so it is known before the tests run. GoogleTest takes
// ownership of the object and deletes it; it must not be freed here.
const auto *const kAppliance = ::testing::AddGlobalTestEnvironment(new Appliance);

// Collects borrowed pointers in list order. They stay valid only while the list lives, so the
// tests keep a DiskListPtr next to the result. A null list gives an empty vector.
std::vector<const DISK_INFO *> Records(const DISK_LIST *list) {
    std::vector<const DISK_INFO *> out;
    for (; list != nullptr; list = list->pNext)
        out.push_back(list->pDiskInfo);
    return out;
}

// The raw value smartctl shows for an attribute id, or -1.
int SmartctlRaw(const std::string &disk, int id) {
    vt::RunResult r = vt::RunProgram({"smartctl", "-A", disk});
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t end = r.out.find('\n', pos);
        // Without a final newline, end is npos; the oversized count then makes substr take the
        // rest of the text, and the step below ends the loop.
        std::string line = r.out.substr(pos, end - pos);
        int lineId = 0;
        char raw[64];
        // An attribute row has the id first and the raw value tenth, so eight columns are skipped;
        // suppressed fields do not count, which is why a full match returns 2. Headings do not
        // start with a number and drop out. From a raw value such as "35 (Min/Max 30/40)" only
        // "35" is read, as %63s stops at the space and leaves room for the terminator in raw.
        if (sscanf(line.c_str(), "%d %*s %*s %*s %*s %*s %*s %*s %*s %63s", &lineId, raw) == 2 &&
            lineId == id)
            return atoi(raw);
        pos = end == std::string::npos ? r.out.size() : end + 1;
    }
    return -1;
}

// Returns the text after the label up to the end of its line, without the padding spaces in front;
// an absent label gives an empty string.
std::string SmartctlField(const std::string &disk, const std::string &label) {
    vt::RunResult r = vt::RunProgram({"smartctl", "-i", disk});
    size_t at = r.out.find(label);
    if (at == std::string::npos)
        return "";
    size_t start = r.out.find_first_not_of(' ', at + label.size());
    return r.out.substr(start, r.out.find('\n', start) - start);
}

TEST(VELSDiskInfoEnum, InternalDisksAsTheKernelSeesThem) {
    VELS_REQUIRE_VM();
    DISK_LIST *list = nullptr;
    // The return value is the number of records found; the USB disk is left out because its bit is
    // in the other mask.
    ASSERT_EQ(VELSDiskInfoEnum(&list, DISK_PORT_TYPE_INTERNAL, nullptr), 4);
    velshw::DiskListPtr owner(list);
    std::map<std::string, const DISK_INFO *> byName;
    std::string last;
    for (const DISK_INFO *d : Records(list)) {
        // Strictly greater, so a disk listed twice fails as well as one out of order. The empty
        // start value lets the first name pass.
        EXPECT_GT(std::string(d->szName), last); // in name order
        last = d->szName;
        byName[d->szName] = d;
    }
    for (const Declared &want : kDisks) {
        if (!want.internal)
            continue;
        SCOPED_TRACE(want.serial);
        std::string name = Name(want.serial);
        // Has to stop the test on failure: operator[] on a missing name would insert a null
        // pointer, which the checks below would then dereference.
        ASSERT_EQ(byName.count(name), 1u);
        const DISK_INFO *d = byName[name];
        EXPECT_EQ(std::string(d->szPath), "/dev/" + name);
        EXPECT_STREQ(d->szModel, want.model);
        EXPECT_EQ(d->ullSize, want.bytes);
        EXPECT_EQ(d->logicalBlockSize, 512);
        EXPECT_EQ(d->blSecureErasing, 0);
        EXPECT_EQ(d->location.container, DISK_CONTAINER_INTERNAL);
        // Records count bays from 1 while the name index counts from 0, so sda is expected at 1.
        EXPECT_EQ(d->location.index, Index(name) + 1);
        EXPECT_EQ(d->location.partition, 0);
    }
    // The SATA disks report their temperature through SMART attribute 190, as smartctl reads it.
    std::string hd = Name("VENUM-0001");
    EXPECT_EQ(byName[hd]->temperature, SmartctlRaw("/dev/" + hd, 190));
    // Guards the comparison above, which would also hold if the library and SmartctlRaw had both
    // failed with -1.
    EXPECT_GT(byName[hd]->temperature, 0);
}

TEST(VELSDiskInfoEnum, FilterAndUsbKeepDisksAsleep) {
    VELS_REQUIRE_VM();
    DiskHibernationFilter quiet = {DISK_HIBERNATION_NO_TEMPERATURE, nullptr, nullptr};
    DISK_LIST *list = nullptr;
    ASSERT_EQ(VELSDiskInfoEnum(&list, DISK_PORT_TYPE_INTERNAL, &quiet), 4);
    // The second call gets the list of the first and appends to it. It returns 1, the number of
    // records it added, although the list then holds 5.
    ASSERT_EQ(VELSDiskInfoEnum(&list, DISK_PORT_TYPE_USB, nullptr), 1);
    velshw::DiskListPtr owner(list);
    std::vector<const DISK_INFO *> records = Records(list);
    ASSERT_EQ(records.size(), 5u);
    // Covers the USB disk too, which was enumerated without a filter and still has no temperature.
    for (const DISK_INFO *d : records)
        EXPECT_EQ(d->temperature, 0) << d->szName;
    // Appending keeps the internal disks in front, so the USB disk is the last of the five
    // records.
    EXPECT_EQ(std::string(records[4]->szName), Name("VENUM-0005"));
    EXPECT_EQ(records[4]->location.container, DISK_CONTAINER_EXTERNAL);
}

TEST(VELSDiskInfoRead, NamesPathsAndPartitions) {
    VELS_REQUIRE_VM();
    std::string name = Name("VENUM-0001");
    // The same disk is named in four ways: bare, as a path, and both forms with a partition
    // number. Each must lead to the whole disk's name and path, with the number kept only in
    // location.partition.
    for (const std::string &arg : {name, "/dev/" + name, name + "1", "/dev/" + name + "3"}) {
        SCOPED_TRACE(arg);
        DISK_INFO *raw = nullptr;
        ASSERT_EQ(VELSDiskInfoRead(arg.c_str(), &raw), 1);
        velshw::DiskInfoPtr d(raw);
        EXPECT_EQ(std::string(d->szName), name);
        EXPECT_EQ(std::string(d->szPath), "/dev/" + name);
        EXPECT_EQ(d->temperature, 0); // read without temperature
        // A disk name ends in a letter, so a last character of 1 or 3 can only be the partition
        // number added above.
        EXPECT_EQ(d->location.partition, arg.back() == '1' ? 1 : arg.back() == '3' ? 3 : 0);
    }
    DISK_INFO *raw = nullptr;
    EXPECT_EQ(VELSDiskInfoRead("sdzz", &raw), -1);
    // A failed read leaves the out pointer null, so there is nothing to free.
    EXPECT_EQ(raw, nullptr);
}

TEST(VELSDiskInfoEnumByContainer, SelectedContainersInOrder) {
    VELS_REQUIRE_VM();
    // The first member of the selection switches the mask on: {0, 0} returns all 5 disks, whereas
    // {1, DISK_CONTAINER_CACHE} asks for a container that holds none and returns 0.
    struct Case {
        DISK_ENUM_SELECTION selection;
        int count;
    } cases[] = {
        {{1, DISK_CONTAINER_EXTERNAL}, 1},
        {{1, DISK_CONTAINER_INTERNAL | DISK_CONTAINER_EXTERNAL}, 5},
        {{0, 0}, 5},
        {{1, DISK_CONTAINER_CACHE}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.mask);
        DISK_LIST *list = nullptr;
        EXPECT_EQ(VELSDiskInfoEnumByContainer(&c.selection, &list), c.count);
        velshw::DiskListPtr owner(list);
        std::vector<const DISK_INFO *> records = Records(list);
        // Stops the case before records[4] is read from a list that came out too short.
        ASSERT_EQ(records.size(), static_cast<size_t>(c.count));
        if (c.count == 5) {
            // With both containers selected, or no selection at all, the external disk comes after
            // the four internal ones.
            EXPECT_EQ(records[4]->location.container, DISK_CONTAINER_EXTERNAL);
        }
    }
}

// A process whose command line holds "scemd", standing in for the hardware daemon.
class Scemd {
  public:
    Scemd() {
        pid_ = fork();
        if (pid_ == 0) {
            // The second argument becomes argv[0], so the process shows "scemd" as its command
            // line while running sleep. The 600 seconds limit its life if the destructor never
            // runs.
            execl("/bin/sleep", "scemd", "600", static_cast<char *>(nullptr));
            // Reached only if execl fails. _exit ends the child without running the exit handlers
            // and buffer flushes it inherited from the test program.
            _exit(127);
        }
        // Until execl has happened, the child still shows the command line of the test program;
        // the pause of 100 ms gives it time to change.
        usleep(100 * 1000);
    }
    ~Scemd() {
        // The kill is followed by waitpid so that no zombie entry remains and later tests see no
        // daemon.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_;
};

TEST(VELSDiskInfoEnumSave, CacheFileIsReadWhileTheDaemonRuns) {
    VELS_REQUIRE_VM();
    // A null selection saves every disk, hence the five records in the size check below.
    ASSERT_EQ(VELSDiskInfoEnumSave(nullptr), 0);
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path would fail the regular-file
    // check even if its target were a regular file.
    ASSERT_EQ(lstat("/tmp/enumlist_det", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_size, 5 * DISK_ENUM_RECORD_SIZE);
    EXPECT_FALSE(vt::FileExists("/tmp/enumlist_det.tmp"));

    // Mark the cache so that a record from it can be told from a live one.
    std::string cache = vt::ReadFile("/tmp/enumlist_det");
    // Ten bytes replace ten bytes, so record boundaries and file size stay the same. The text
    // lands at the start of the model and leaves its tail: "VELS HD4000 SATA" becomes "FROM CACHE0
    // SATA".
    for (size_t at = 0; at < cache.size(); at += DISK_ENUM_RECORD_SIZE)
        cache.replace(at + 164, 10, std::string("FROM CACHE"));
    vt::WriteFile("/tmp/enumlist_det", cache);

    DISK_ENUM_SELECTION internal = {1, DISK_CONTAINER_INTERNAL};
    DISK_LIST *live = nullptr;
    ASSERT_EQ(VELSDiskInfoEnumCached(&internal, &live), 4); // no daemon: live
    velshw::DiskListPtr liveOwner(live);
    EXPECT_STRNE(live->pDiskInfo->szModel, "FROM CACHE");

    // Runs until the end of the test, so it covers all the reads below; the live read has to come
    // before this line.
    Scemd daemon;
    DISK_LIST *cached = nullptr;
    ASSERT_EQ(VELSDiskInfoEnumCached(&internal, &cached), 4);
    velshw::DiskListPtr cachedOwner(cached);
    std::vector<const DISK_INFO *> a = Records(live), b = Records(cached);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_STREQ(b[i]->szName, a[i]->szName);
        // Only the first ten characters are compared because the rest of the original model still
        // follows the mark.
        EXPECT_EQ(std::string(b[i]->szModel).substr(0, 10), "FROM CACHE");
        EXPECT_EQ(b[i]->ullSize, a[i]->ullSize);
        EXPECT_EQ(b[i]->location.index, a[i]->location.index);
    }
    // Nothing selected in the cache: the live enumeration answers.
    DISK_ENUM_SELECTION cacheDevices = {1, DISK_CONTAINER_CACHE};
    DISK_LIST *none = nullptr;
    EXPECT_EQ(VELSDiskInfoEnumCached(&cacheDevices, &none), 0);
    // A cache of another user is not trusted.
    ASSERT_EQ(chown("/tmp/enumlist_det", 1000, 1000), 0);
    DISK_LIST *again = nullptr;
    ASSERT_EQ(VELSDiskInfoEnumCached(&internal, &again), 4);
    velshw::DiskListPtr againOwner(again);
    EXPECT_STRNE(again->pDiskInfo->szModel, "FROM CACHE");
}

TEST(VELSDiskTemperatureGet, SourcesOfARealDisk) {
    VELS_REQUIRE_VM();
    std::string hd = "/dev/" + Name("VENUM-0001");
    EXPECT_EQ(VELSDiskTemperatureGet(hd.c_str()), SmartctlRaw(hd, 190));
    // The emulated disk rejects the SCT status request: the SCT reading fails, SMART answers.
    vt::WriteFile("/run/velsstorage/disks/" + hd.substr(5) + "/sct_cmd_support", "1\n");
    // Puts the real tool at the path under /usr/vels/bin, executable, so the SCT request truly
    // reaches the disk.
    vt::WriteFile("/usr/vels/bin/sg_raw", vt::ReadFile("/usr/bin/sg_raw"), 0755);
    EXPECT_EQ(VELSDiskSctTemperatureGet(hd.c_str()), -1);
    EXPECT_EQ(VELSDiskTemperatureGet(hd.c_str()), SmartctlRaw(hd, 190));
    // A disk being erased is not asked.
    vt::WriteSettings("/tmp/diskerasingpid", {{hd, std::to_string(getpid())}});
    EXPECT_EQ(VELSDiskTemperatureGet(hd.c_str()), -1);
    unlink("/tmp/diskerasingpid");
}

// The disk-status debug file, keyed by the serial the disk reports, overrides every source;
// a reading of 201 or more is no temperature (0).
TEST(VELSDiskTemperatureGet, DebugOverrideAndImplausibleReadings) {
    VELS_REQUIRE_VM();
    std::string hd = "/dev/" + Name("VENUM-0001");
    // The pair 200 and 201 pins the limit from both sides: 200 is still returned as read, 201
    // already becomes 0.
    struct Case {
        const char *temp;
        int result;
    } cases[] = {{"45", 45}, {"200", 200}, {"201", 0}, {"250", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.temp);
        vt::WriteFile("/tmp/.disk_status_debug",
                      std::string("[VENUM-0001]\ntemp=\"") + c.temp + "\"\n");
        EXPECT_EQ(VELSDiskTemperatureGet(hd.c_str()), c.result);
    }
    unlink("/tmp/.disk_status_debug");
    // With the file gone the disk itself answers again, so the override is not remembered within
    // the process.
    EXPECT_EQ(VELSDiskTemperatureGet(hd.c_str()), SmartctlRaw(hd, 190));
}

// Two version boundaries split the builds into three intervals, and the verdicts are listed in
// that order. "VELS SSD" is only part of the model "VELS SSD 240", so that disk is found by
// pattern, and its "default" entry stands in for a firmware name. The HD4000 is absent on purpose
// of the unlisted-model check.
constexpr const char *kCompatDb = R"({"disk_compatbility_info": {
  "WD40EFRX-68N32N0": {"82.00A82": {
    "vxo_ver": ["42000.0", "42218.3"],
    "compatibility_interval": [{"compatibility": "support"}, {"compatibility": "unverified"},
                               {"compatibility": "not_support"}],
    "fw_buildnumber": 120, "firm_bin": "a82.bin"}},
  "VELS SSD": {"default": {"compatibility_interval": [{"compatibility": "support"}]}}}})";

TEST(VELSDiskCompatibilityGetByVersion, FirmwareReadFromTheDisk) {
    VELS_REQUIRE_VM();
    vt::WriteFile("/var/lib/disk-compatibility/vx1621_host_v7.db", kCompatDb);
    std::string wd = "/dev/" + Name("VENUM-0003");
    char db[256] = "";
    ASSERT_EQ(VELSDiskCompatibilityDbPathGet(wd.c_str(), db, sizeof(db)), 0);
    EXPECT_STREQ(db, "/var/lib/disk-compatibility/vx1621_host_v7.db");
    char fw[64] = "", sn[64] = "";
    ASSERT_EQ(VELSDiskFirmSerialRead(wd.c_str(), fw, sizeof(fw), sn, sizeof(sn)), 0);
    EXPECT_EQ(fw, SmartctlField(wd, "Firmware Version:"));
    // The lower end of an interval belongs to it: 41999.0 lies before 42000.0 and gives 1, 42000.0
    // gives 2, and 42218.3 equals the second boundary and gives 3.
    struct Case {
        int build, nano, status;
    } cases[] = {{41999, 0, 1}, {42000, 0, 2}, {42218, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.build);
        EXPECT_EQ(VELSDiskCompatibilityGetByVersion(wd.c_str(), c.build, c.nano, 1), c.status);
    }
    EXPECT_EQ(VELSDiskCompatibilityGet(wd.c_str(), 0), DISK_COMPAT_NOT_SUPPORT); // 42218.3
    // A model the database does not list is unverified; one found by pattern takes its verdict.
    EXPECT_EQ(VELSDiskCompatibilityGet(("/dev/" + Name("VENUM-0001")).c_str(), 1),
              DISK_COMPAT_UNVERIFIED);
    EXPECT_EQ(VELSDiskCompatibilityGet(("/dev/" + Name("VENUM-0002")).c_str(), 1),
              DISK_COMPAT_SUPPORT);
}

TEST(VELSDiskConfigDiskActionGet, ActionsOfRealDisks) {
    VELS_REQUIRE_VM();
    // Every attribute of a rule has to match. The WD disk takes the first two rules and misses the
    // third on firmware 99.99. The HD4000 takes the second and the last, since build 42218 falls
    // into "42218-$", whose end is open. The vendor and expansion-unit rules match neither disk.
    vt::WriteFile("/var/lib/diskaction/diskaction.xml", R"(<disk_control>
  <disk model="WD[0-9]+EFRX" firmware="82.00">NCQ_OFF</disk>
  <disk model="ALL" internal="yes" extra_info="15s">TIMEOUT_15</disk>
  <disk model="WD[0-9]+EFRX" firmware="99.99">WCACHE_OFF</disk>
  <disk model="ALL" vendor="^Velstrom$">SCT_OFF</disk>
  <disk model="ALL" eunit="ALL">EPC_OFF</disk>
  <disk model="VELS HD4000" version="1-42000,42218-$">TRIM_OFF</disk>
</disk_control>)");
    struct Case {
        const char *serial;
        unsigned mask;
        std::vector<int> actions;
    } cases[] = {
        {"VENUM-0003",
         (1u << DISK_ACTION_NCQ_OFF) | (1u << DISK_ACTION_TIMEOUT_15),
         {DISK_ACTION_NCQ_OFF, DISK_ACTION_TIMEOUT_15}},
        {"VENUM-0001",
         (1u << DISK_ACTION_TIMEOUT_15) | (1u << DISK_ACTION_TRIM_OFF),
         {DISK_ACTION_TIMEOUT_15, DISK_ACTION_TRIM_OFF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serial);
        std::string path = "/dev/" + Name(c.serial);
        unsigned mask = 0;
        DISK_ACTION_LIST *list = nullptr;
        ASSERT_EQ(VELSDiskConfigDiskActionGet(path.c_str(), &mask, &list), 0);
        // Mask and list carry the same result twice: one bit per action number, and one node per
        // action in the order of the rules.
        EXPECT_EQ(mask, c.mask);
        std::vector<int> got;
        for (DISK_ACTION_LIST *p = list; p != nullptr; p = p->next)
            got.push_back(p->action);
        EXPECT_EQ(got, c.actions);
        // Holds for the HD4000 only, whose list starts with TIMEOUT_15; the WD disk's list starts
        // with NCQ_OFF.
        if (list != nullptr && list->next != nullptr && list->action == DISK_ACTION_TIMEOUT_15) {
            EXPECT_STREQ(list->szExtraInfo, "15s");
        }
        // Takes the address of the pointer so that it can reset it to null after freeing the
        // nodes.
        VELSDiskActionListFree(&list);
        EXPECT_EQ(list, nullptr);
    }
}

TEST(VELSDriveBundleSSDEnum, BundleSsdAmongRealDisks) {
    VELS_REQUIRE_VM();
    vt::WriteFile("/var/lib/disk-compatibility/vx1621_host_v7.db", kCompatDb);
    // Both models carry is_bundle 1, so the different answers for the SSD and the HD4000 can only
    // come from the disks.
    vt::WriteFile("/var/lib/drive_attribute/drive_attribute.db", R"({
  "VELS SSD 240": {"is_bundle": 1, "bundle_reserve_1": 2, "bundle_smart_attrs": {
    "avg_erase_count": {"id": 173, "mask": "ffff", "shift": 0},
    "power_on_hour": {"id": 9, "mask": "ffffffff", "shift": 0},
    "later_bad_block_count": {"id": 5, "mask": "ffff", "shift": 0}}},
  "VELS HD4000 SATA": {"is_bundle": 1}})");
    std::string ssd = "/dev/" + Name("VENUM-0002");
    EXPECT_EQ(VELSSSDIsBundleSSDNoCache(ssd.c_str()), 1);
    EXPECT_EQ(VELSSSDIsBundleSSD(ssd.c_str()), 1);
    // A rotating disk is no bundle SSD, whatever the database says of its model.
    EXPECT_EQ(VELSSSDIsBundleSSD(("/dev/" + Name("VENUM-0001")).c_str()), 0);
    DISK_LIST *list = nullptr;
    // One record although two models are marked: the enumeration applies the same rule about
    // rotating disks.
    ASSERT_EQ(VELSDriveBundleSSDEnum(&list), 1);
    velshw::DiskListPtr owner(list);
    EXPECT_EQ(std::string(list->pDiskInfo->szPath), ssd);
    // None of these disks is the maker's own: the out argument stays as it was.
    DISK_LIST *mine = nullptr;
    EXPECT_EQ(VELSDriveBundleVelsDriveEnum(&mine), 0);
    EXPECT_EQ(mine, nullptr);
}

} // namespace
