// Expansion-unit handles and host information on fabricated host directories: the family
// chooser, the operation tables, the host semaphore, enumeration, merging of chained units and
// the unit names of disks.
#include "hardware/ebox_fixture.h"
#include "support/files.h"
#include "support/kernel.h"
#include "support/syslog.h"

#include <velshw/ebox.h>
#include <velshw/ebox_ops.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

// Base of the semaphore keys: the tests expect the set of a host under this value plus the host
// number, so host 5 has key 0x1095372b. It must equal the library's own base, or the lookups below
// find no set.
constexpr key_t kSemKeyBase = 0x10953726;

// The operations a handle has, counted over its 30 slots.
int OperationCount(const EBOX_HANDLE &h) {
    // The count walks the handle's memory from GpioAddrGet up to and including LedDiskLight. It
    // relies on the operation pointers lying side by side with these two at the ends; a slot added
    // outside that range would not be counted, and a data member placed inside it would be.
    const char *first = reinterpret_cast<const char *>(&h.GpioAddrGet);
    const char *last = reinterpret_cast<const char *>(&h.LedDiskLight);
    int n = 0;
    for (const char *p = first; p <= last; p += sizeof(void *)) {
        void *slot;
        // The slots hold function pointers of different types, so the bytes are copied out instead
        // of being read through a mismatched pointer type.
        memcpy(&slot, p, sizeof(slot));
        n += slot != nullptr;
    }
    return n;
}

// Copies the disk paths of a record in list order, so that tests can compare order as well as
// content. A record with no list gives an empty vector, as a list of count 0 does.
std::vector<std::string> Devices(const EBOX_HOST_INFO *rec) {
    std::vector<std::string> all;
    for (int i = 0; rec->pslDevices != nullptr && i < rec->pslDevices->count; ++i)
        all.push_back(VLIBCSzListGet(rec->pslDevices, i));
    return all;
}

// Starts at pNextChip and not at the handle itself: the record's handle stands for the whole unit,
// and its real chips follow behind it. A unit on host3 with a chained one on host4 gives {3, 4}.
std::vector<unsigned> ChainHosts(const EBOX_HOST_INFO *rec) {
    std::vector<unsigned> hosts;
    for (const EBOX_HANDLE *chip = rec->handle.pNextChip; chip != nullptr; chip = chip->pNextChip)
        hosts.push_back(chip->uHostNo);
    return hosts;
}

// Owns an enumerated list.
struct Enumerated {
    EBOX_HOST_INFO *list = nullptr;
    int count = 0;
    // Keeps the return value of the enumeration apart from the list, so that a test can compare it
    // with the number of records that size() finds by walking.
    Enumerated() { count = ebox_host_info_enum(&list); }
    // Runs also when a failed ASSERT returns early from a test, so the records are released on
    // that path too. The list is still null here if the enumeration set none.
    ~Enumerated() { ebox_host_info_free(list); }
    int size() const {
        int n = 0;
        for (EBOX_HOST_INFO *r = list; r != nullptr; r = r->pNext)
            ++n;
        return n;
    }
};

using vt::ChipFamily;
using vt::EboxInfo;

class EboxHandleGet : public vt::EboxTest {};

// The handle is filled from the directory path, which must end in a slash because the file names
// are appended to it, and from the host number given separately.
TEST_F(EboxHandleGet, FillsPathsHostAndSemaphore) {
    AddHost("host5", ChipFamily::k9705, EboxInfo("0x9705", "0", "TM3736", "/dev/sda"));
    EBOX_HANDLE h;
    ASSERT_EQ(ebox_handle_get(HostDir("host5").c_str(), &h, 5), 1);
    EXPECT_STREQ(h.szGpioPath, "/sys/class/scsi_host/host5/vels_pm_gpio");
    EXPECT_STREQ(h.szInfoPath, "/sys/class/scsi_host/host5/vels_pm_info");
    EXPECT_EQ(h.uHostNo, 5u);
    // With flags 0 semget creates nothing and just looks up the set under the key, which ties the
    // id in the handle to host 5.
    EXPECT_EQ(h.Semid, semget(kSemKeyBase + 5, 1, 0));
    EXPECT_EQ(h.pNextChip, nullptr);
    EXPECT_STREQ(h.UniqueGet(&h), "Velstrom-TM3736");
    // An operation that the chosen table does not offer is a null slot, so callers must test a
    // slot before calling through it.
    EXPECT_EQ(h.GpioValueMap, nullptr);
    EXPECT_EQ(h.IsSupportPowerBtnDisable, nullptr);
}

struct FamilyCase {
    const char *deviceId;
    // Serves as two expectations: null means that ebox_handle_get returns 0, and another value is
    // the function that must stand in the GpioAddrGet slot.
    unsigned (*addr)(EBOX_HANDLE *, unsigned); // null: refused
};

// The device id is searched for the chip number anywhere in the text, so "pm-9705-b" is accepted.
// With both numbers present, as in "9705 3726", the 3xxx family wins although 9705 comes first.
TEST_F(EboxHandleGet, ChoosesTheFamilyBySubstring) {
    // clang-format off
    const FamilyCase cases[] = {
        {"0x3826", ebox_3xxx_gpio_addr_get},
        {"3726", ebox_3xxx_gpio_addr_get},
        {"pm-9705-b", ebox_9705_gpio_addr_get},
        {"9705 3726", ebox_3xxx_gpio_addr_get},
        {"0x1234", nullptr},
        {"", nullptr},
    };
    // clang-format on
    int n = 0;
    for (const FamilyCase &c : cases) {
        // Each case gets a directory of its own, so no case can read the information file of the
        // one before.
        const std::string entry = "host" + std::to_string(n++);
        vt::WriteEboxHost(entry, EboxInfo(c.deviceId, "0", "KV938", "/dev/sda"));
        EBOX_HANDLE h;
        const int got = ebox_handle_get(HostDir(entry).c_str(), &h, 0);
        EXPECT_EQ(got, c.addr != nullptr ? 1 : 0) << c.deviceId;
        if (got) {
            EXPECT_EQ(h.GpioAddrGet, c.addr) << c.deviceId;
        }
    }
}

// One row gives the identity of a unit and what its table must hold: the number of filled slots,
// and whether the fan, power button and power supply functions are among them.
struct TableCase {
    const char *deviceId, *emid, *unique;
    int operations;
    bool multiFan, button, supplies;
};

// EMID "0" selects the table of a directly attached unit, other values the shorter one of a
// chained unit. The EMID is compared as text here: "00" gives 15 operations like "1", not the 21
// of "0". A model ending in "ps" has two operations more, 23 against 21 for TM3733.
TEST_F(EboxHandleGet, OperationTableByPlaceAndModel) {
    // clang-format off
    const TableCase cases[] = {
        {"3726", "0", "KV938", 21, false, false, false},
        {"3826", "0", "KV935", 24, true, true, false},
        {"3826", "0", "KV735", 24, false, true, false},
        {"3826", "0", "TM639", 24, true, true, false},
        {"3726", "0", "TM3733", 21, true, false, false},
        {"3726", "0", "TM3733ps", 23, true, false, true},
        {"3726", "1", "TM3733", 15, false, false, false},
        {"3726", "2", "KV3733", 15, false, false, false},
        {"3826", "1", "KV935", 0, false, false, false},
        {"3726", "00", "TM3733", 15, false, false, false},
        {"9705", "0", "KV932", 26, false, true, false},
        {"9705", "0", "TM3732ps", 28, false, true, true},
        {"9705", "0", "TM3736ps", 28, false, true, true},
        {"9705", "1", "KV3739LZ", 16, false, false, false},
        {"9705", "3", "TM3736ps", 16, false, false, false},
        {"9705", "1", "TM635", 0, false, false, false},
    };
    // clang-format on
    int n = 0;
    for (const TableCase &c : cases) {
        const std::string entry = "host" + std::to_string(n++);
        vt::WriteEboxHost(entry, EboxInfo(c.deviceId, c.emid, c.unique, "/dev/sda"));
        EBOX_HANDLE h;
        // A chained model without a table, such as KV935 with EMID "1", still returns 1. Success
        // therefore does not mean that the handle has operations.
        ASSERT_EQ(ebox_handle_get(HostDir(entry).c_str(), &h, 0), 1) << c.unique;
        const std::string what = std::string(c.deviceId) + " " + c.emid + " " + c.unique;
        EXPECT_EQ(OperationCount(h), c.operations) << what;
        // An empty table has null in the slots compared below, so those checks apply to filled
        // tables alone.
        if (c.operations == 0)
            continue;
        EXPECT_EQ(h.ErrorProcessGet, ebox_host_info_error_process_get) << what;
        EXPECT_EQ(h.DevicePathGet, ebox_device_path_get) << what;
        EXPECT_EQ(h.IsPowerBtnDisabled != nullptr, c.button) << what;
        EXPECT_EQ(h.PsuBuzzerMute != nullptr, c.supplies) << what;
        // The fan column has a meaning just for the 3xxx rows with a filled slot. In the 9705 rows
        // its false expects nothing.
        if (std::string(c.deviceId) != "9705" && h.WhichFanErr != nullptr) {
            EXPECT_EQ(h.WhichFanErr == ebox_3xxx_which_fan_err, c.multiFan) << what;
        }
    }
}

struct RefusedCase {
    const char *what;
    vt::EboxKeys keys;
};

// The keys deviceid, EMID and Unique and a non-empty disk list are each required: leaving out one
// of them is enough for a result of 0.
TEST_F(EboxHandleGet, RefusesHostsWithoutAUsableUnit) {
    // The length is passed because the text has a null byte in third place, at which construction
    // from a plain C string would stop after two bytes.
    const std::string garbage("\x01\xff\x00junk=\n==\"\"\n\xfe", 14);
    // clang-format off
    const std::vector<RefusedCase> cases = {
        {"no disks", EboxInfo("9705", "0", "KV932", "")},
        {"no deviceid", {{"EMID", "0"}, {"Unique", "KV932"}, {"vels_device_list", "/dev/sda"}}},
        {"no EMID", {{"deviceid", "9705"}, {"Unique", "KV932"}, {"vels_device_list", "/dev/sda"}}},
        {"no Unique", {{"deviceid", "9705"}, {"EMID", "0"}, {"vels_device_list", "/dev/sda"}}},
        {"unknown chip", EboxInfo("0x1095", "0", "KV932", "/dev/sda")},
        {"id too long", EboxInfo(std::string(40, '9').c_str(), "0", "KV932", "/dev/sda")},
    };
    // clang-format on
    int n = 0;
    for (const RefusedCase &c : cases) {
        const std::string entry = "host" + std::to_string(n++);
        vt::WriteEboxHost(entry, c.keys);
        EBOX_HANDLE h;
        EXPECT_EQ(ebox_handle_get(HostDir(entry).c_str(), &h, 0), 0) << c.what;
    }
    vt::WriteSysFile("class/scsi_host/hostg/vels_pm_info", garbage);
    EBOX_HANDLE h;
    EXPECT_EQ(ebox_handle_get(HostDir("hostg").c_str(), &h, 0), 0);
    EXPECT_EQ(ebox_handle_get(HostDir("hostmissing").c_str(), &h, 0), 0);
    EXPECT_EQ(ebox_handle_get(nullptr, &h, 0), 0);
    EXPECT_EQ(ebox_handle_get(HostDir("host0").c_str(), nullptr, 0), 0);
}

// The unit handle is a forwarder: 29 of its 30 slots are filled whatever the model, and the work
// is left to the chips chained behind it. It starts with one chip whose table is still empty.
TEST_F(EboxHandleGet, UnitHandleForwardsAndOwnsAnEmptyFirstChip) {
    vt::WriteEboxHost("host2", EboxInfo("3826", "0", "KV935", "/dev/sda"));
    EBOX_HANDLE unit;
    ASSERT_EQ(ebox_unit_handle_get(HostDir("host2").c_str(), &unit, 2), 1);
    EXPECT_EQ(OperationCount(unit), 29); // all but GpioValueMap
    EXPECT_EQ(unit.UniqueGet, ebox_unit_model_name_get);
    EXPECT_EQ(unit.MaxDiskGet, ebox_unit_disk_count_get);
    ASSERT_NE(unit.pNextChip, nullptr);
    EXPECT_EQ(OperationCount(*unit.pNextChip), 0);
    EXPECT_EQ(unit.Semid, semget(kSemKeyBase + 2, 1, 0));
    // The chip behind the unit handle belongs to the caller once the call has succeeded. The unit
    // handle itself is on the stack, so just the chain from pNextChip on is freed.
    ebox_handle_chain_free(unit.pNextChip);
    vt::WriteEboxHost("host3", EboxInfo("0x4242", "0", "KV935", "/dev/sda"));
    EXPECT_EQ(ebox_unit_handle_get(HostDir("host3").c_str(), &unit, 3), 0);
}

class EboxSupport : public ::testing::Test {};

// A yes of the BIOS driver is kept; a no (0 or 3) is asked again.
TEST_F(EboxSupport, AsksTheBiosDriverUntilItSaysYes) {
    VELS_REQUIRE_FUSE();
    // A yes is remembered, so this 0 can be seen only while no earlier call in the same process
    // has been given one.
    EXPECT_EQ(ebox_is_eunit_supported(), 0); // no driver device
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    vt::AnswerEboxSupport(bios, 0);
    EXPECT_EQ(ebox_is_eunit_supported(), 0);
    vt::AnswerEboxSupport(bios, 3);
    EXPECT_EQ(ebox_is_eunit_supported(), 0);
    // One request for the answer 0 and one for the answer 3 make two. The total on the next line
    // shows that nothing else was sent to the driver.
    EXPECT_EQ(bios.Calls(vt::kEboxSupportRequest).size(), 2u);
    EXPECT_EQ(bios.Calls().size(), 2u);
    vt::WriteEboxHost("host1", EboxInfo("9705", "0", "KV932", "/dev/sda"));
    // The host directory is complete, so it is the missing support alone that makes the unit
    // absent. The disk lookup fails for the same reason and leaves the caller's buffer as it was.
    EXPECT_EQ(ebox_is_present("/sys/class/scsi_host/host1/"), 0);
    char name[32] = "unset";
    EXPECT_EQ(ebox_disk_ebox_name_get("/dev/sda", name, sizeof(name)), -1);
    EXPECT_STREQ(name, "unset");
    // The answer 2 counts as a yes, although the 3 above did not: the answer is not simply tested
    // for being nonzero.
    vt::AnswerEboxSupport(bios, 2);
    EXPECT_EQ(ebox_is_eunit_supported(), 1);
    EXPECT_EQ(ebox_is_present("/sys/class/scsi_host/host1/"), 1);
    vt::AnswerEboxSupport(bios, 0);
    EXPECT_EQ(ebox_is_eunit_supported(), 1);
    // The number of calls is taken after the yes and must not grow. This shows that the remembered
    // answer is used, which the return value alone could not prove if the driver still said yes.
    const size_t asked = bios.Calls().size();
    EXPECT_EQ(ebox_is_eunit_supported(), 1);
    EXPECT_EQ(bios.Calls().size(), asked);
}

class EboxSem : public vt::EboxTest {};

// The set belongs to the host and not to the handle: two handles for host 7 get the same id, and
// host 8 gets another. The value starts at 1, falls to 0 while the mutex is held and returns to 1.
TEST_F(EboxSem, OneSharedMutexPerHost) {
    vt::WriteEboxHost("host7", EboxInfo("9705", "0", "KV932", "/dev/sda"));
    EBOX_HANDLE a, b, other;
    // A zeroed handle with a host number is enough here, since the key is derived from uHostNo.
    memset(&other, 0, sizeof(other));
    other.uHostNo = 8;
    ASSERT_EQ(ebox_handle_get(HostDir("host7").c_str(), &a, 7), 1);
    ASSERT_EQ(ebox_handle_get(HostDir("host7").c_str(), &b, 7), 1);
    int id = -1;
    ASSERT_EQ(VELSEBox3xxxSemGet(&other, &id), 1);
    EXPECT_EQ(a.Semid, b.Semid);
    EXPECT_NE(a.Semid, id);
    struct semid_ds ds;
    ASSERT_EQ(semctl(a.Semid, 0, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.sem_perm.mode & 0777, 0666u); // other programs of the appliance open it
    EXPECT_EQ(semctl(a.Semid, 0, GETVAL), 1);
    ASSERT_EQ(ebox_3xxx_wait(&a), 1);
    // Taken through one handle, the mutex is seen as held through the other, and the other may
    // also release it. Nothing records which handle took it.
    EXPECT_EQ(semctl(b.Semid, 0, GETVAL), 0);
    ASSERT_EQ(ebox_3xxx_signal(&b), 1);
    EXPECT_EQ(semctl(a.Semid, 0, GETVAL), 1);
    EXPECT_EQ(VELSEBox3xxxSemGet(nullptr, &id), 0);
    EXPECT_EQ(VELSEBox3xxxSemGet(&a, nullptr), 0);
    EXPECT_EQ(ebox_3xxx_wait(nullptr), 0);
}

// A Semid of -1 means that no set has been obtained yet. The wait then gets the set by host
// number, stores its id in the handle and takes the mutex, so the value read afterwards is 0.
TEST_F(EboxSem, WaitObtainsAMissingSet) {
    EBOX_HANDLE h;
    memset(&h, 0, sizeof(h));
    h.uHostNo = 12;
    h.Semid = -1;
    ASSERT_EQ(ebox_3xxx_wait(&h), 1);
    EXPECT_EQ(h.Semid, semget(kSemKeyBase + 12, 1, 0));
    EXPECT_EQ(semctl(h.Semid, 0, GETVAL), 0);
    EXPECT_EQ(ebox_3xxx_signal(&h), 1);
    // Another id than -1 is used as it stands and is not looked up again, so a stale one makes the
    // wait fail with 0 and a log entry.
    h.Semid = 999999; // a set that is gone
    EXPECT_EQ(ebox_3xxx_wait(&h), 0);
    EXPECT_TRUE(vt::SyslogContains("semop fail semid 999999"));
}

// A new set whose value cannot be set to 1 would leave every later caller waiting for ever: it
// is removed. The failure is made by a seccomp filter in a child that refuses semctl SETVAL.
TEST_F(EboxSem, FailedSetValRemovesTheNewSet) {
    // A seccomp filter cannot be taken off a process again, so it is installed in a child and the
    // test process keeps its semctl.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The filter loads the system call number and, if it is not semctl, jumps over three
        // instructions to the allow. For semctl it loads the third argument, the command: SETVAL
        // falls through to EPERM, other commands skip one instruction to the allow. Creating and
        // removing a set therefore still work.
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_semctl, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SETVAL, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog prog = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])),
                                  filter};
        // A process without privileges may install a filter only after giving up new privileges.
        // Exit status 2 is reserved for a refusal here, so that it is not mistaken for a wrong
        // result of the library.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
            _exit(2);
        EBOX_HANDLE h;
        memset(&h, 0, sizeof(h));
        h.uHostNo = 20;
        // A value that no semaphore set can have, so finding it unchanged shows that a failed call
        // does not write the output.
        int id = -7;
        const int got = VELSEBox3xxxSemGet(&h, &id);
        // _exit ends the child without running the exit handlers and flushing the buffers it
        // inherited from the test program.
        _exit(got == 0 && id == -7 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "seccomp filter refused";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // System V sets outlive the process that made them, so the end of the child does not remove
    // one. The parent sees the same sets, and ENOENT tells a missing set from a lookup that failed
    // for another reason.
    EXPECT_EQ(semget(kSemKeyBase + 20, 1, 0), -1); // removed
    EXPECT_EQ(errno, ENOENT);
}

struct ErrorCase {
    const char *value; // null: key absent
    int result, flag;
};

// Only the beginning of the value is compared, so "nothing" counts as no and "yesterday" as yes.
// Another value, an empty one or an absent key gives the result 0.
TEST_F(EboxHandleGet, ErrorHandleValues) {
    // clang-format off
    const ErrorCase cases[] = {
        {"no", 1, 0},
        {"nothing", 1, 0},
        {"yes", 1, 1},
        {"yesterday", 1, 1},
        {"maybe", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
    };
    // clang-format on
    for (const ErrorCase &c : cases) {
        vt::EboxKeys keys = {{"Unique", "KV932"}};
        if (c.value != nullptr)
            keys.push_back({"error_handle", c.value});
        vt::WriteEboxHost("host1", keys);
        EBOX_HANDLE h;
        memset(&h, 0, sizeof(h));
        // The handle is built by hand with just the path of the information file, because these
        // keys lack what ebox_handle_get requires.
        snprintf(h.szInfoPath, sizeof(h.szInfoPath), "%svels_pm_info", HostDir("host1").c_str());
        // Neither of the two valid flags, so the expected 0 in the failing cases shows that the
        // flag is written on failure too.
        int flag = 7;
        EXPECT_EQ(ebox_host_info_error_process_get(&h, &flag), c.result) << c.value;
        EXPECT_EQ(flag, c.flag) << c.value;
    }
    EXPECT_TRUE(vt::SyslogContains("value of [error_handle] is [maybe]. Not right"));
}

class EboxHostInfo : public vt::EboxTest {};

// A unit on host3 with a second unit chained behind it on host4: one record, both chips, six
// disks.
TEST_F(EboxHostInfo, MergesAChainedUnitIntoItsUnit) {
    AddHost("host3", ChipFamily::k9705,
            EboxInfo("9705", "0", "TM3736", "/dev/sda,/dev/sdb,/dev/sdc", "ata3"));
    // The reference stays valid when further hosts are added, since chips_ holds pointers and the
    // chip does not move when the vector grows.
    vt::EboxChip &second =
        AddHost("host4", ChipFamily::k9705,
                EboxInfo("9705", "1", "TM3736", "/dev/sdd,/dev/sde,/dev/sdf", "ata3"));
    vt::WriteSysFile("class/scsi_host/host0/proc_name", "ahci"); // a host without a unit
    // The content would name a supported chip, but the directory name does not begin with "host",
    // so no record may come from it.
    vt::WriteSysFile("class/scsi_host/other/vels_pm_info", "deviceid=\"9705\"\n");
    Enumerated e;
    ASSERT_EQ(e.count, 1);
    ASSERT_EQ(e.size(), 1);
    const EBOX_HOST_INFO *rec = e.list;
    EXPECT_EQ(rec->uHostNo, 3u);
    EXPECT_EQ(rec->iSeq, 1);
    EXPECT_STREQ(rec->szPath, "/sys/class/scsi_host/host3/");
    EXPECT_STREQ(rec->szVendorId, "0x1b4b");
    EXPECT_STREQ(rec->szDeviceId, "9705");
    EXPECT_EQ(Devices(rec), (std::vector<std::string>{"/dev/sda", "/dev/sdb", "/dev/sdc",
                                                      "/dev/sdd", "/dev/sde", "/dev/sdf"}));
    EXPECT_EQ(ChainHosts(rec), (std::vector<unsigned>{3, 4}));
    EBOX_HANDLE *unit = &e.list->handle;
    EXPECT_STREQ(unit->UniqueGet(unit), "Velstrom-TM3736");
    EXPECT_EQ(unit->MaxDiskGet(unit), 6);
    char paths[512];
    ASSERT_EQ(unit->DevicePathGet(unit, paths, sizeof(paths)), 1);
    EXPECT_STREQ(paths, "/dev/sda,/dev/sdb,/dev/sdc,/dev/sdd,/dev/sde,/dev/sdf");
    char name[32] = {};
    // The result is the zero-based place of the disk in the merged list: sda is 0, so sde is 4.
    // The name is the model without its "Velstrom-" prefix, a dash and the unit's sequence number.
    EXPECT_EQ(ebox_host_info_disk_name_get("/dev/sde", name, sizeof(name), e.list), 4);
    EXPECT_STREQ(name, "TM3736-1");
    // The unit's fifth disk is the chained chip's second one.
    second.ClearWords();
    // The index is zero-based over the whole unit. The first chip has three disks, so index 4
    // becomes 4 - 3 = 1, the second disk of the chained chip.
    EXPECT_EQ(unit->LedDiskStatusControl(unit, 4, 4), 1);
    EXPECT_EQ(second.Words(), (std::vector<unsigned>{0x700, 0x500, 0x700, 0x702, 0x602, 0x702}));
}

// The hosts are found with EMIDs 0, 1, 2 and 10 on host3, host4, host5 and host6. The value 10
// must come after 2, which a comparison as text would reverse. A chained KV3733 may join a TM3733.
TEST_F(EboxHostInfo, ChainedUnitsInEmidOrder) {
    AddHost("host3", ChipFamily::k3xxx, EboxInfo("3726", "0", "TM3733", "/dev/sda", "ata3"));
    AddHost("host5", ChipFamily::k3xxx, EboxInfo("3726", "2", "TM3733", "/dev/sdg", "ata3"), 6);
    AddHost("host6", ChipFamily::k3xxx, EboxInfo("3726", "10", "KV3733", "/dev/sdk", "ata3"), 6);
    AddHost("host4", ChipFamily::k3xxx, EboxInfo("3726", "1", "TM3733", "/dev/sdd", "ata3"), 6);
    Enumerated e;
    ASSERT_EQ(e.count, 1);
    EXPECT_EQ(Devices(e.list),
              (std::vector<std::string>{"/dev/sda", "/dev/sdd", "/dev/sdg", "/dev/sdk"}));
    EXPECT_EQ(ChainHosts(e.list), (std::vector<unsigned>{3, 4, 5, 6}));
}

// A chained unit is matched by "sata_host", else by "port_no"; one matching neither is dropped.
TEST_F(EboxHostInfo, ChainedUnitMatchedBySataHostThenPort) {
    AddHost("host1", ChipFamily::k9705, EboxInfo("9705", "0", "TM3732", "/dev/sda", "ata1", "1"));
    AddHost("host2", ChipFamily::k9705, EboxInfo("9705", "0", "TM3732", "/dev/sdb", "ata2", "2"));
    AddHost("host3", ChipFamily::k9705, EboxInfo("9705", "1", "TM3732", "/dev/sdc", "ata2", "1"));
    AddHost("host4", ChipFamily::k9705, EboxInfo("9705", "1", "TM3732", "/dev/sdd", "ata9", "1"));
    AddHost("host5", ChipFamily::k9705, EboxInfo("9705", "1", "TM3732", "/dev/sde", "ata9", "9"));
    Enumerated e;
    ASSERT_EQ(e.count, 2);
    EXPECT_EQ(Devices(e.list), (std::vector<std::string>{"/dev/sda", "/dev/sdd"}));
    EXPECT_EQ(Devices(e.list->pNext), (std::vector<std::string>{"/dev/sdb", "/dev/sdc"}));
    char name[32] = "unset";
    EXPECT_EQ(ebox_host_info_disk_name_get("/dev/sde", name, sizeof(name), e.list), -1);
    EXPECT_STREQ(name, "unset");
    // The disk is looked up by its full path as listed, so the bare "sda" is not found although
    // /dev/sda is.
    EXPECT_EQ(ebox_host_info_disk_name_get("sda", name, sizeof(name), e.list), -1);
}

// A chained unit of a model without operations never reaches the merge.
TEST_F(EboxHostInfo, ChainedUnitWithoutOperationsIsDropped) {
    AddHost("host1", ChipFamily::k3xxx, EboxInfo("3826", "0", "KV935", "/dev/sda", "ata1"));
    AddHost("host2", ChipFamily::k3xxx, EboxInfo("3826", "1", "KV935", "/dev/sdb", "ata1"));
    Enumerated e;
    ASSERT_EQ(e.count, 1);
    EXPECT_EQ(Devices(e.list), (std::vector<std::string>{"/dev/sda"}));
    EXPECT_EQ(ChainHosts(e.list), (std::vector<unsigned>{1}));
    // The unit function still works with the one chip that has operations, so the dropped chip
    // does not disturb it.
    EXPECT_EQ(ebox_unit_is_support_power_btn_disable(&e.list->handle), 1);
}

// The chip's table has no power button functions here. The unit functions report this as 0 for the
// support question and -1 for the switch mode instead of calling through a null slot.
TEST_F(EboxHostInfo, UnitWithoutPowerButtonFunctions) {
    AddHost("host1", ChipFamily::k3xxx, EboxInfo("3726", "0", "KV938", "/dev/sda", "ata1"));
    Enumerated e;
    ASSERT_EQ(e.count, 1);
    EXPECT_EQ(ebox_unit_is_support_power_btn_disable(&e.list->handle), 0);
    EXPECT_EQ(ebox_unit_switch_mode_get(&e.list->handle), -1);
    EXPECT_STREQ(ebox_unit_model_name_get(&e.list->handle), "Velstrom-KV938");
}

// Two units, each with its disk list and the sequence number expected from the given file text.
struct SeqCase {
    const char *what;
    const char *sequence; // null: no sequence file
    const char *devices1, *devices2;
    int seq1, seq2;
};

// The number is the one-based place of the first entry that is a prefix of the unit's first disk
// name after "/dev/", or 0 if none is. Empty entries match nothing but still count: in ",sdq,,sda"
// sdq is 2 and sda is 4. Without a file each unit gets 1.
TEST_F(EboxHostInfo, UnitSequence) {
    // clang-format off
    const SeqCase cases[] = {
        {"no file", nullptr, "/dev/sdq,/dev/sdr", "/dev/sda", 1, 1},
        {"by prefix", "sda,sdq", "/dev/sdq,/dev/sdr", "/dev/sda", 2, 1},
        {"first device counts", "sdr,sda", "/dev/sdq,/dev/sdr", "/dev/sda", 0, 2},
        {"longer prefix", "sdaa,sda", "/dev/sdaa", "/dev/sda", 1, 2},
        {"empty entries match nothing", ",sdq,,sda", "/dev/sdq", "/dev/sda", 2, 4},
        {"trailing empty entry", "sdq,", "/dev/sdq", "/dev/sda", 1, 0},
        {"device without /dev/", "sda,sdq", "sdq", "/dev/sda", 0, 1},
        {"short device", "sd,sdq", "/dev", "/dev/sda", 0, 1},
    };
    // clang-format on
    for (const SeqCase &c : cases) {
        chips_.clear();
        vt::FabricateSys("class/scsi_host");
        // A sequence file left from an earlier case or test would otherwise decide the numbers of
        // the case without a file.
        unlink("/tmp/eunitseq");
        if (c.sequence != nullptr)
            vt::WriteFile("/tmp/eunitseq", std::string("eunitseq=\"") + c.sequence + "\"\n");
        AddHost("host1", ChipFamily::k9705, EboxInfo("9705", "0", "TM3736ps", c.devices1, "ata1"));
        AddHost("host2", ChipFamily::k9705, EboxInfo("9705", "0", "KV3773", c.devices2, "ata2"));
        Enumerated e;
        ASSERT_EQ(e.count, 2) << c.what;
        EXPECT_EQ(e.list->iSeq, c.seq1) << c.what;
        EXPECT_EQ(e.list->pNext->iSeq, c.seq2) << c.what;
        char name[32] = {};
        // The index is counted within the unit that has the disk, so the first disk of the second
        // unit is 0 and not the number of disks before it.
        EXPECT_EQ(ebox_host_info_disk_name_get(c.devices2, name, sizeof(name), e.list), 0)
            << c.what;
        // A unit missing from the sequence keeps its 0 in the name, as in "KV3773-0".
        EXPECT_EQ(std::string(name), "KV3773-" + std::to_string(c.seq2)) << c.what;
    }
}

// The order is taken only from root's own file in /tmp: not through a link, not from a file
// anyone may write.
TEST_F(EboxHostInfo, UnitSequenceOnlyFromRootsTrustedFile) {
    // The text "sda,sdq" puts the first unit, with sdq, in second place. A seq1 of 2 therefore
    // means that the file was used, and 1 that it was passed over as if absent.
    struct PlantCase {
        const char *what;
        bool link;
        mode_t mode;
        int seq1;
    } cases[] = {
        {"root's file", false, 0644, 2},
        {"link to root's file", true, 0644, 1},
        {"world-writable file", false, 0666, 1},
    };
    for (const PlantCase &c : cases) {
        SCOPED_TRACE(c.what);
        chips_.clear();
        vt::FabricateSys("class/scsi_host");
        // Removes the link itself in the case after the linked one, not the file it points to.
        unlink("/tmp/eunitseq");
        const char *file = c.link ? "/var/eunitseq" : "/tmp/eunitseq";
        vt::WriteFile(file, "eunitseq=\"sda,sdq\"\n");
        // Sets the mode outright, because the mode given to a file at creation is cut down by the
        // umask.
        ASSERT_EQ(chmod(file, c.mode), 0);
        if (c.link) {
            ASSERT_EQ(symlink(file, "/tmp/eunitseq"), 0);
        }
        AddHost("host1", ChipFamily::k9705, EboxInfo("9705", "0", "TM3736ps", "/dev/sdq", "ata1"));
        AddHost("host2", ChipFamily::k9705, EboxInfo("9705", "0", "KV3773", "/dev/sda", "ata2"));
        Enumerated e;
        ASSERT_EQ(e.count, 2);
        EXPECT_EQ(e.list->iSeq, c.seq1);
    }
}

// With no unit attached directly nothing is merged: 0, and no records left behind.
TEST_F(EboxHostInfo, NothingMergedLeavesAnEmptyList) {
    AddHost("host4", ChipFamily::k9705, EboxInfo("9705", "1", "TM3736", "/dev/sdd"));
    EBOX_HOST_INFO *list = nullptr;
    EXPECT_EQ(ebox_host_info_enum(&list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(ebox_host_info_enum(nullptr), -1);
    char name[32] = "unset";
    EXPECT_EQ(ebox_disk_ebox_name_get_raw("/dev/sdd", name, sizeof(name)), -1);
    EXPECT_STREQ(name, "unset");
}

// These calls take no list and enumerate the hosts themselves. The disk of the chained unit gets
// index 3 after the three of host3, and number 2 because that unit's first disk, sdf, is second in
// the sequence.
TEST_F(EboxHostInfo, DiskNameOfAnAppliance) {
    AddHost("host3", ChipFamily::k3xxx,
            EboxInfo("3726", "0", "TM3733", "/dev/sdf,/dev/sdg,/dev/sdh", "ata3"));
    AddHost("host4", ChipFamily::k3xxx, EboxInfo("3726", "1", "TM3733", "/dev/sdi", "ata3"), 6);
    vt::WriteFile("/tmp/eunitseq", "eunitseq=\"sda,sdf\"\n");
    char name[32] = {};
    EXPECT_EQ(ebox_disk_ebox_name_get("/dev/sdi", name, sizeof(name)), 3);
    EXPECT_STREQ(name, "TM3733-2");
    // Room for three characters and the terminator: the name is cut to "TM3", yet the call
    // succeeds and returns the disk's index.
    char small[4] = {};
    EXPECT_EQ(ebox_disk_ebox_name_get("/dev/sdg", small, sizeof(small)), 1);
    EXPECT_STREQ(small, "TM3");
    EXPECT_EQ(ebox_disk_ebox_name_get(nullptr, name, sizeof(name)), -1);
    EXPECT_EQ(ebox_disk_ebox_name_get("/dev/sdg", nullptr, 32), -1);
}

TEST_F(EboxHostInfo, DeepSleepFlag) {
    vt::EboxKeys keys = EboxInfo("9705", "0", "KV3739", "/dev/sda");
    // Replaces the last pair, so it relies on EboxInfo putting deepsleep_support at the end.
    keys.back() = {"deepsleep_support", "yes"};
    AddHost("host1", ChipFamily::k9705, keys);
    keys.back() = {"deepsleep_support", "Yes"};
    AddHost("host2", ChipFamily::k9705, keys);
    // Takes the key out altogether. An absent key gives 0, as does "Yes", since the value is
    // compared with regard to case.
    keys.pop_back();
    AddHost("host3", ChipFamily::k9705, keys);
    Enumerated e;
    ASSERT_EQ(e.count, 3);
    EXPECT_EQ(e.list->blDeepSleep, 1);
    EXPECT_EQ(e.list->pNext->blDeepSleep, 0);
    EXPECT_EQ(e.list->pNext->pNext->blDeepSleep, 0);
}

// The sandbox's /sys is empty: no host directory at all.
TEST(EboxHostInfoEnum, NoScsiHostDirectory) {
    VELS_REQUIRE_SANDBOX();
    EBOX_HOST_INFO *list = nullptr;
    EXPECT_EQ(ebox_host_info_enum(&list), -1);
    EXPECT_EQ(list, nullptr);
}

} // namespace
