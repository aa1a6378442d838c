// The boot-partition patch inside the appliance sandbox: a real ext2 "/dev/velsboot2" holding
// the old images and their "checksum.vels", an update directory with new ones, and the backup
// directory on "/volume1". Lists are written by the "cksum -o 3" stand-in, not by the code under
// test.
#include "support/files.h"
#include "support/kernel.h"
#include "support/loopdev.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <updt/boot_patch.h>
#include <updt/updater.h>
#include <velshw/boot_lock.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

using Files = std::map<std::string, std::string>;

constexpr UPDT_BOOT_IMAGE kTemplate[UPDT_BOOT_IMAGE_COUNT] = {
    {"zImage", "zImage", 0, 0, 1},     {"rd.gz", "rd.gz", 0, 0, 1},
    {"vendor", "vender", 0, 0, 0},     {"grub_cksum.vels", "grub_cksum.vels", 0, 0, 1},
    {"hda1.tgz", "hda1.tgz", 0, 0, 0}, {"updater", "updater", 0, 0, 0},
    {"VERSION", "VERSION", 0, 0, 0},   {"checksum.vels", "checksum.vels", 0, 0, 0},
};

constexpr const char *kUpdateDir = "/volume1/upd@te";
constexpr const char *kBoot = "/tmp/bootmnt";

std::string Bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto &c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Writes the files into dir and, for the listed ones, their "cksum -o 3" lines as checksum.vels.
void WriteTree(const std::string &dir, const Files &files, const std::vector<std::string> &listed) {
    vt::MkdirP(dir);
    for (const auto &[name, content] : files)
        vt::WriteFile(dir + "/" + name, content);
    std::string names;
    for (const auto &n : listed)
        names += " " + n;
    auto r = vt::RunProgram(
        {"/bin/sh", "-c", "cd '" + dir + "' && /usr/bin/cksum -o 3" + names + " > checksum.vels"});
    if (r.status != 0)
        throw std::runtime_error("cksum stand-in failed: " + r.err);
}

// The system log so far, for failure messages.
std::string Log() {
    std::string all;
    for (const auto &line : vt::SyslogLines())
        all += line + "\n";
    return all;
}

// Whether some line of the system log ends with text (the whole rest of a message).
bool LogEndsWith(const std::string &text) {
    for (const auto &line : vt::SyslogLines())
        if (line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
            return true;
    return false;
}

int SemValue() {
    int id = semget(0x09335808, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

// The old boot partition, the update and the volume.
class BootPatch : public ::testing::Test {
  protected:
    Files oldFiles = {
        {"zImage", Bytes(300000, 1)},    {"rd.gz", Bytes(200000, 2)},
        {"vender", Bytes(4096, 3)},      {"grub_cksum.vels", "installed boot loader checksum\n"},
        {"updater", "old updater copy"}, {"VERSION", "buildnumber=\"41000\"\n"},
    };
    std::vector<std::string> oldListed = {"zImage", "rd.gz", "vender", "grub_cksum.vels"};
    Files newFiles = {
        {"zImage", Bytes(320000, 4)}, {"rd.gz", Bytes(210000, 5)},
        {"vender", Bytes(4096, 6)},   {"grub_cksum.vels", "new boot loader checksum\n"},
        {"hda1.tgz", Bytes(5000, 7)}, {"updater", "new updater"},
    };
    std::vector<std::string> newListed = {"zImage", "rd.gz", "vender", "grub_cksum.vels",
                                          "hda1.tgz"};
    unsigned bootMb = 8;
    UPDT_BOOT_IMAGE table[UPDT_BOOT_IMAGE_COUNT];
    std::unique_ptr<vt::TempDir> trees;
    std::unique_ptr<vt::LoopImage> boot;

    void Prepare() {
        vt::InstallStandin("cksum", "/usr/bin/cksum");
        vt::FabricateProcSysKernel();
        vt::WriteKernelFile("vels_install_flag", "0");
        vt::WriteSettings("/etc.defaults/VERSION", {{"majorversion", "7"},
                                                    {"minorversion", "1"},
                                                    {"buildphase", "3"},
                                                    {"productversion", "7.1"},
                                                    {"buildnumber", "41000"}});
        vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"unique", "vels_x86_64_demo"}});
        trees = std::make_unique<vt::TempDir>("boot-trees");
        WriteTree(*trees / "old", oldFiles, oldListed);
        boot = std::make_unique<vt::LoopImage>(
            vt::LoopImageOptions{bootMb, "ext2", "/dev/velsboot2", "", *trees / "old", "", false});
        Files update = newFiles;
        update["VERSION"] = "unique=\"vels_x86_64_demo\"\nmajorversion=\"7\"\nminorversion=\"2\"\n"
                            "buildphase=\"0\"\nproductversion=\"7.2\"\nbuildnumber=\"42000\"\n"
                            "extractsize=\"100\"\npackageextractsize=\"4\"\n"
                            "indexdbextractsize=\"0\"\nvelshdpackimgextractsize=\"0\"\n";
        WriteTree(kUpdateDir, update, newListed);
        snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", "/volume1");
        snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", kUpdateDir);
        gUPDTEmmcBoot = 0;
        ASSERT_EQ(chdir(kUpdateDir), 0);
        std::memcpy(table, kTemplate, sizeof(table));
    }

    std::string Old(const std::string &name) { return vt::ReadFile(*trees / "old/" + name); }
    std::string OnBoot(const std::string &name) {
        return vt::FileExists(std::string(kBoot) + "/" + name)
                   ? vt::ReadFile(std::string(kBoot) + "/" + name)
                   : "<absent>";
    }
    // Every file of the old partition is back byte for byte, and nothing new is left.
    void ExpectOldPartition() {
        for (const auto &[name, content] : oldFiles)
            EXPECT_EQ(OnBoot(name) == content, true) << name;
        EXPECT_EQ(OnBoot("checksum.vels"), Old("checksum.vels"));
        EXPECT_EQ(OnBoot("hda1.tgz"), "<absent>");
    }
};

// Each case is named after the function it tests; they share the fixture.
using BackupImagesForMigration = BootPatch;
using BootBackupImages = BootPatch;
using BootFileRemove = BootPatch;
using BootInitPatch = BootPatch;
using BootInstallImages = BootPatch;
using BootRestoreImages = BootPatch;
using BootVerifyPatch = BootPatch;
using FileCksum = BootPatch;

TEST_F(BootInstallImages, BetweenBackupVerifyAndRestoreByteForByte) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    const std::map<std::string, int> present = {
        {"zImage", 1},   {"rd.gz", 1},   {"vendor", 1},  {"grub_cksum.vels", 1},
        {"hda1.tgz", 1}, {"updater", 1}, {"VERSION", 1}, {"checksum.vels", 1}};
    for (const auto &e : table) {
        EXPECT_EQ(e.present, present.at(e.keyName)) << e.keyName;
        EXPECT_GT(e.size, 0) << e.keyName;
    }

    ASSERT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), 0);
    const std::string backup = "/volume1/velsb@ckup/";
    EXPECT_EQ(vt::ReadFile(backup + "zImage"), oldFiles["zImage"]);
    EXPECT_EQ(vt::ReadFile(backup + "vendor"), oldFiles["vender"]) << "kept under its key name";
    EXPECT_EQ(vt::ReadFile(backup + "checksum.vels"), Old("checksum.vels"));

    ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), 0) << Log();
    for (const char *name : {"zImage", "rd.gz", "vender", "grub_cksum.vels"})
        EXPECT_EQ(OnBoot(name) == newFiles[name], true) << name;
    for (const char *name : {"updater", "VERSION", "hda1.tgz"})
        EXPECT_EQ(OnBoot(name), "<absent>") << name << " must not stay on the boot partition";
    const std::string list = OnBoot("checksum.vels");
    for (const char *name : {"zImage", "rd.gz", "vender", "grub_cksum.vels"})
        EXPECT_NE(list.find(std::string(" ") + name + "\n"), std::string::npos) << list;
    EXPECT_EQ(list.find("hda1.tgz"), std::string::npos) << list;
    // The commands are logged as the shell lines they stand for.
    for (const char *line : {
             "checksum generated by [/bin/grep -i vender checksum.vels >> /tmp/checksum.vels.tmp]",
             "file [zImage] is being copied to [/tmp/bootmnt]",
             "file [/tmp/bootmnt/zImage] process done.",
             "file [/tmp/bootmnt/updater] is being removed",
             "file [/tmp/bootmnt/hda1.tgz] process done.",
             ("checksum file updated by [/bin/cp -f /tmp/checksum.vels.tmp "
              "/tmp/bootmnt/checksum.vels]"),
         })
        EXPECT_TRUE(LogEndsWith(line)) << line;

    // Read back from the device, as the road does.
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    EXPECT_EQ(VELSBootVerifyPatch(kBoot), 0);
    EXPECT_FALSE(vt::FileExists("/tmp/checksum.vels.tmp")) << "the work list is removed";

    EXPECT_EQ(UPDTBootRestoreImages(table, UPDT_BOOT_IMAGE_COUNT), 0)
        << "a file without backup that is already absent is not a failure";
    ExpectOldPartition();
    EXPECT_EQ(VELSBootVerifyPatch(kBoot), 0);
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
    EXPECT_EQ(SemValue(), 1);
}

TEST_F(BootVerifyPatch, CorruptImageFails) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), 0) << Log();
    std::string image = OnBoot("rd.gz");
    image[image.size() / 2] ^= 0x01;
    vt::WriteFile(std::string(kBoot) + "/rd.gz", image);
    EXPECT_EQ(VELSBootVerifyPatch(kBoot), -1);
    EXPECT_TRUE(vt::SyslogContains("VELSBootVerifyPatch("));
    EXPECT_TRUE(vt::SyslogContains("fail to copy checksum file."));
    VELSBootPartition2Umount();
}

TEST_F(BootInstallImages, PartitionTooSmallFailsAndTheRestoreBringsTheOldImagesBack) {
    VELS_REQUIRE_SANDBOX();
    bootMb = 1;
    newFiles["zImage"] = Bytes(size_t{3} * 1024 * 1024, 8);
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), 0);
    EXPECT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), -1);
    EXPECT_TRUE(vt::SyslogContains("fail to install patch."));
    EXPECT_EQ(UPDTBootRestoreImages(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ExpectOldPartition();
    VELSBootPartition2Umount();
}

// A copy that fails is reported with the shell's raw status and the other entries are still
// restored.
TEST_F(BootRestoreImages, GoesOnPastAFailedCopy) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), 0) << Log();
    const std::string backup = "/volume1/velsb@ckup/zImage";
    ASSERT_EQ(unlink(backup.c_str()), 0);
    vt::MkdirP(backup); // cp without -r refuses a directory
    EXPECT_EQ(UPDTBootRestoreImages(table, UPDT_BOOT_IMAGE_COUNT), -1);
    EXPECT_TRUE(LogEndsWith("Copying file [/volume1/velsb@ckup/zImage] as [/tmp/bootmnt/zImage], "
                            "result[256]"))
        << Log();
    EXPECT_TRUE(LogEndsWith("Restore [zImage] fail, remove it from velsboot"));
    EXPECT_EQ(OnBoot("zImage") == newFiles["zImage"], true);
    EXPECT_EQ(OnBoot("rd.gz") == oldFiles["rd.gz"], true);
    EXPECT_EQ(OnBoot("checksum.vels"), Old("checksum.vels"));
    VELSBootPartition2Umount();
}

// The rollback copy is always a set that verifies against its own list: a boot partition that
// does not verify (left half installed by a killed run) is not backed up over a backup that
// does; with neither verifying, what is there is backed up as before.
TEST_F(BootBackupImages, IsAlwaysASetThatVerifies) {
    VELS_REQUIRE_SANDBOX();
    enum Boot { Verifies, Mixed };
    enum Backup { None, Whole, Partial };
    struct Case {
        const char *what;
        Boot boot;
        Backup before;
        bool oldKernelInBackup; // afterwards
        const char *message;
    };
    const std::vector<Case> cases = {
        {"verifying boot side, no backup", Verifies, None, true, ""},
        {"verifying boot side over a partial backup", Verifies, Partial, true, ""},
        {"mixed boot side, whole backup kept", Mixed, Whole, true,
         "/tmp/bootmnt does not verify, the backup in /volume1/velsb@ckup does: keeping it"},
        {"mixed boot side, partial backup", Mixed, Partial, false,
         "neither /tmp/bootmnt nor the backup in /volume1/velsb@ckup verifies: backing up what "
         "is there"},
    };
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    const std::string backup = "/volume1/velsb@ckup/";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vt::WriteFile(std::string(kBoot) + "/zImage", oldFiles["zImage"]);
        vt::RunProgram({"rm", "-rf", backup});
        if (c.before != None) {
            ASSERT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), 0);
        }
        if (c.before == Partial) {
            ASSERT_EQ(unlink((backup + "rd.gz").c_str()), 0);
        }
        if (c.boot == Mixed)
            vt::WriteFile(std::string(kBoot) + "/zImage", newFiles["zImage"]);

        EXPECT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), 0);

        EXPECT_EQ(vt::ReadFile(backup + "zImage") == oldFiles["zImage"], c.oldKernelInBackup);
        EXPECT_EQ(vt::ReadFile(backup + "rd.gz"), oldFiles["rd.gz"]);
        if (c.message[0] != '\0') {
            EXPECT_TRUE(LogEndsWith(c.message)) << Log();
        }
    }
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
}

TEST_F(BootBackupImages, FailsWhenARequiredImageCannotBeCopied) {
    VELS_REQUIRE_SANDBOX();
    oldFiles.erase("grub_cksum.vels");
    oldListed = {"zImage", "rd.gz", "vender"};
    oldFiles.erase("updater"); // a missing optional file is passed over
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    EXPECT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), -1);
    EXPECT_TRUE(LogEndsWith("fail to backup images. cp -f /tmp/bootmnt/grub_cksum.vels "
                            "/volume1/velsb@ckup"))
        << Log();
    VELSBootPartition2Umount();
}

TEST_F(BootInitPatch, RefusesAnUpdateWithoutARequiredImageAndKeepsOldSizes) {
    VELS_REQUIRE_SANDBOX();
    newFiles.erase("vender");
    newFiles.erase("grub_cksum.vels");
    newListed = {"zImage", "rd.gz"};
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    EXPECT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), -1);
    EXPECT_TRUE(vt::SyslogContains("Lake of grub_cksum.vels for upgrade"));
    // Without the boot-loader checksum's entry the vendor data keeps its old size.
    std::memcpy(table, kTemplate, sizeof(table));
    table[3].required = 0;
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    EXPECT_EQ(table[2].present, 0);
    EXPECT_GE(table[2].size, 4096);
    VELSBootPartition2Umount();
}

TEST_F(BootInstallImages, SmallUpdateCopiesImagesAndKeepsTheOldList) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 1), 0);
    EXPECT_EQ(OnBoot("zImage") == newFiles["zImage"], true);
    EXPECT_EQ(OnBoot("checksum.vels"), Old("checksum.vels"));
    VELSBootPartition2Umount();
}

TEST_F(BootFileRemove, DeletesFromTheBootPartitionAndReleasesTheLock) {
    VELS_REQUIRE_SANDBOX();
    oldFiles["i211Tools.tgz"] = "old network tools";
    Prepare();
    EXPECT_EQ(UPDTBootFileRemove("i211Tools.tgz"), 0);
    EXPECT_EQ(UPDTBootFileRemove("realtek-r8168-pg-tools.txz"), 0); // absent: nothing to do
    EXPECT_EQ(SemValue(), 1);
    // rm -f refuses a directory: its exit status 1 comes back as the shell's raw status.
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    vt::MkdirP(std::string(kBoot) + "/i211-tools.txz");
    ASSERT_EQ(VELSBootPartition2Umount(), 0);
    EXPECT_EQ(UPDTBootFileRemove("i211-tools.txz"), 256);
    EXPECT_TRUE(LogEndsWith("Failed to remove file:/tmp/bootmnt/i211-tools.txz, Err[256]"))
        << Log();
    EXPECT_EQ(SemValue(), 1);
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    EXPECT_EQ(OnBoot("i211Tools.tgz"), "<absent>");
    EXPECT_EQ(OnBoot("zImage") == oldFiles["zImage"], true);
    VELSBootPartition2Umount();
}

TEST_F(FileCksum, ReadsThePosixChecksumOfAnyPath) {
    VELS_REQUIRE_SANDBOX();
    vt::InstallStandin("cksum", "/usr/bin/cksum");
    const std::string path = "/tmp/a file; with blanks";
    vt::WriteFile(path, "123456789");
    char crc[UPDT_CKSUM_WORD_SIZE] = "x";
    char size[UPDT_CKSUM_WORD_SIZE] = "x";
    ASSERT_EQ(UPDTFileCksum(path.c_str(), crc, size), 0);
    EXPECT_STREQ(crc, "930766865");
    EXPECT_STREQ(size, "9");
    const std::string tooLong = "/tmp/" + std::string(250, 'n');
    EXPECT_EQ(UPDTFileCksum(tooLong.c_str(), crc, size), -1);
    // A tool that prints nothing leaves both words empty; that is logged, not returned.
    EXPECT_EQ(UPDTFileCksum("/tmp/no such file", crc, size), 0);
    EXPECT_STREQ(crc, "");
    EXPECT_STREQ(size, "");
    EXPECT_TRUE(vt::SyslogContains("Fail to get checksum, err="));
    EXPECT_TRUE(vt::SyslogContains("Fail to get file size, err="));
}

} // namespace

namespace {

TEST_F(BackupImagesForMigration, CopyOnTheSystemPartitionVerifies) {
    VELS_REQUIRE_SANDBOX();
    newListed = {"zImage", "rd.gz", "vender", "grub_cksum.vels", "updater", "VERSION"};
    newFiles.erase("hda1.tgz");
    Prepare();
    vt::WriteSettings("/etc.defaults/velsinfo.conf",
                      {{"unique", "vels_x86_64_demo"}, {"supportraid", "yes"}});
    vt::LoopImage system("/dev/md0", 16, "ext4");
    ASSERT_EQ(UPDTBackupImagesForMigration(), 0) << Log();
    EXPECT_TRUE(LogEndsWith(
        "successfully backup image for System Migration in path (/tmpRoot/.vels/patch)."));
    EXPECT_FALSE(vt::FileExists("/tmpRoot/.vels")) << "the system partition is unmounted again";
    system.Mount("/tmp/sysmnt");
    const std::string patch = "/tmp/sysmnt/.vels/patch";
    for (const auto &name : newListed)
        EXPECT_TRUE(vt::FileExists(patch + "/" + name)) << name;
    EXPECT_EQ(VELSBootVerifyPatch(patch.c_str()), 0) << Log();
    system.Unmount();
    EXPECT_FALSE(vt::FileExists("/tmp/checksum.vels.recover")) << "the work list is removed";
}

} // namespace

namespace {

TEST_F(BootInstallImages, EmmcBootKeepsTheRootArchiveOnTheBootPartition) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    gUPDTEmmcBoot = 1;
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), 0) << Log();
    gUPDTEmmcBoot = 0;
    EXPECT_EQ(OnBoot("hda1.tgz") == newFiles["hda1.tgz"], true);
    EXPECT_EQ(OnBoot("updater"), "<absent>");
    EXPECT_NE(OnBoot("checksum.vels").find(" hda1.tgz\n"), std::string::npos);
    EXPECT_EQ(VELSBootVerifyPatch(kBoot), 0);
    VELSBootPartition2Umount();
}

} // namespace

namespace {

// The temporary names of the boot files being replaced.
constexpr const char *kTempPrefix = ".updt-new.";

std::vector<std::string> TempNames(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &name : vt::ListDir(dir))
        if (name.rfind(kTempPrefix, 0) == 0)
            names.push_back(name);
    return names;
}

// The files of the boot partition held open, as a reader of the old images holds them.
class HeldOpen {
  public:
    explicit HeldOpen(const std::vector<std::string> &names) {
        for (const auto &name : names)
            fds_[name] = open((std::string(kBoot) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    }
    HeldOpen(const HeldOpen &) = delete;
    HeldOpen &operator=(const HeldOpen &) = delete;
    ~HeldOpen() {
        for (const auto &[name, fd] : fds_)
            if (fd >= 0)
                close(fd);
    }
    std::string Read(const std::string &name) { return vt::ReadFd(fds_.at(name)); }

  private:
    std::map<std::string, int> fds_;
};

const std::vector<std::string> kReplaced = {"zImage", "rd.gz", "vender", "grub_cksum.vels",
                                            "checksum.vels"};

// No old image is rewritten in place: each is replaced by a whole new file renamed over it, so
// a reader that holds the old one keeps every one of its bytes, and a power cut leaves the old
// file or the new one. The rollback replaces the new ones the same way.
TEST_F(BootInstallImages, ReplacesEachFileWholeAndSoDoesTheRollback) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), 0);
    {
        HeldOpen old(kReplaced);
        ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), 0) << Log();
        for (const auto &name : kReplaced) {
            const std::string before = name == "checksum.vels" ? Old(name) : oldFiles[name];
            EXPECT_EQ(old.Read(name) == before, true) << name << " was rewritten in place";
            if (name != "checksum.vels") {
                EXPECT_EQ(OnBoot(name) == newFiles[name], true) << name;
            }
        }
    }
    EXPECT_EQ(TempNames(kBoot), std::vector<std::string>{});
    {
        HeldOpen installed(kReplaced);
        const std::string newList = OnBoot("checksum.vels");
        ASSERT_EQ(UPDTBootRestoreImages(table, UPDT_BOOT_IMAGE_COUNT), 0) << Log();
        for (const auto &name : kReplaced) {
            const std::string before = name == "checksum.vels" ? newList : newFiles[name];
            EXPECT_EQ(installed.Read(name) == before, true) << name << " was rewritten in place";
        }
    }
    ExpectOldPartition();
    EXPECT_EQ(TempNames(kBoot), std::vector<std::string>{});
    VELSBootPartition2Umount();
}

// Fills the mounted boot partition but for about `left` bytes.
void FillBootPartition(size_t left) {
    const std::string filler = std::string(kBoot) + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, chunk.data(), chunk.size())) > 0;)
        size += n;
    ASSERT_GT(size, static_cast<off_t>(left));
    ASSERT_EQ(ftruncate(fd, size - static_cast<off_t>(left)), 0);
    ASSERT_EQ(fsync(fd), 0);
    close(fd);
}

// A partition without room for a second copy of an image gets the copy over the old file, as
// the system has always done, and the log says so; the result still verifies.
TEST_F(BootInstallImages, WithoutRoomForASecondCopyCopiesOverTheOldFile) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    FillBootPartition(size_t{100} * 1024); // the old kernel's room, and 100 KB, hold the new one

    ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), 0) << Log();

    for (const char *name : {"zImage", "rd.gz", "vender", "grub_cksum.vels"})
        EXPECT_EQ(OnBoot(name) == newFiles[name], true) << name;
    for (const char *line : {"no room for a second copy of [/tmp/bootmnt/zImage] beside it: "
                             "copying over it",
                             "no room for a second copy of [/tmp/bootmnt/rd.gz] beside it: "
                             "copying over it",
                             "file [zImage] is being copied to [/tmp/bootmnt]"})
        EXPECT_TRUE(LogEndsWith(line)) << line << "\n" << Log();
    EXPECT_EQ(TempNames(kBoot), std::vector<std::string>{});
    EXPECT_EQ(VELSBootPartition2Umount(), 0);
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    EXPECT_EQ(VELSBootVerifyPatch(kBoot), 0);
    VELSBootPartition2Umount();
}

// What a run cut short while it replaced a file left under the temporary name (part of an
// image) is removed by the next install, and by a rollback.
TEST_F(BootInstallImages, RemovesWhatACutRunLeftUnderTheTemporaryName) {
    VELS_REQUIRE_SANDBOX();
    Prepare();
    ASSERT_EQ(VELSBootPartition2Mount(), 0);
    ASSERT_EQ(VELSBootInitPatch(table, UPDT_BOOT_IMAGE_COUNT), 0);
    ASSERT_EQ(UPDTBootBackupImages(table, UPDT_BOOT_IMAGE_COUNT), 0);
    auto plant = [&] {
        vt::WriteFile(std::string(kBoot) + "/" + kTempPrefix + "zImage",
                      newFiles["zImage"].substr(0, 1000));
        vt::WriteFile(std::string(kBoot) + "/" + kTempPrefix + "VERSION", "cut");
    };
    plant();
    ASSERT_EQ(UPDTBootInstallImages(table, UPDT_BOOT_IMAGE_COUNT, 0), 0) << Log();
    EXPECT_EQ(TempNames(kBoot), std::vector<std::string>{});
    EXPECT_TRUE(LogEndsWith("removed [/tmp/bootmnt/.updt-new.VERSION] left by an interrupted run"))
        << Log();
    plant();
    ASSERT_EQ(UPDTBootRestoreImages(table, UPDT_BOOT_IMAGE_COUNT), 0) << Log();
    EXPECT_EQ(TempNames(kBoot), std::vector<std::string>{});
    ExpectOldPartition();
    VELSBootPartition2Umount();
}

} // namespace
