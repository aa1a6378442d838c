// The key vault on the appliance's own boot partition: vfat on the second partition of a real
// (emulated) SATA disk, under the boot lock, in the appliance VM.
#include "support/files.h"
#include "support/kernel.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/syslog.h"
#include "support/vm.h"

#include "velsvault_internal.h"

#include <velsvault/vault.h>

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace vt = vels::test;

namespace {

void Identity() {
    vt::FabricateProcSysKernel();
    vt::WriteKernelFile("vels_install_flag", "");
    vt::WriteKernelFile("vels_serial", "1930PDN123456\n");
    vt::WriteKernelFile("vels_internal_netif_num", "1\n");
    vt::WriteKernelFile("vels_mac_addresses", "001132a1b2c3\n");
}

// Partitions the boot disk, makes its second partition vfat and names it "/dev/velsboot2".
void BootPartition() {
    const std::string disk = vt::VmRequireDisk("VBOOT-0001");
    ASSERT_EQ(vt::RunProgram({"sfdisk", "-q", disk}, {}, "label: dos\n,16M\n,32M\n").status, 0);
    vt::RunProgram({"udevadm", "settle"});
    const std::string part = vt::VmPartition(disk, 2);
    ASSERT_EQ(vt::RunProgram({"mkfs.vfat", part}).status, 0);
    struct stat st;
    ASSERT_EQ(stat(part.c_str(), &st), 0);
    unlink("/dev/velsboot2");
    ASSERT_EQ(mknod("/dev/velsboot2", S_IFBLK | 0600, st.st_rdev), 0);
}

std::string MountType() {
    for (const std::string &line : vt::ReadLines("/proc/mounts"))
        if (line.find(" /tmp/bootmnt ") != std::string::npos)
            return line.substr(line.find(" /tmp/bootmnt ") + 14, 4);
    return "";
}

} // namespace

TEST(VaultOnVfat, FlushLoadAndResealLegacy) {
    VELS_REQUIRE_VM();
    Identity();
    BootPartition();
    ASSERT_TRUE(VaultOpen());
    EXPECT_EQ(MountType(), "vfat");
    std::vector<unsigned char> plain(VAULT_PLAIN_SIZE);
    for (size_t i = 0; i < plain.size(); i++)
        plain[i] = static_cast<unsigned char>(i * 13);
    ASSERT_TRUE(VaultFlush(plain.data(), plain.size()));
    EXPECT_FALSE(vt::FileExists("/tmp/bootmnt/Sone.9.new"));
    ASSERT_TRUE(VaultClose());

    // After a fresh mount the vault is on the disk and opens.
    ASSERT_TRUE(VaultOpen());
    std::vector<unsigned char> got(VAULT_PLAIN_SIZE);
    ASSERT_TRUE(VaultLoad(got.data(), got.size()));
    EXPECT_EQ(got, plain);

    // A legacy vault is resealed over the old file on vfat too.
    vault::Key key;
    vault::Nonce nonce;
    ASSERT_TRUE(vault::LegacyKeyGet(key));
    ASSERT_TRUE(vault::NonceGet(nonce));
    unsigned char sealed[VAULT_FILE_SIZE];
    crypto_secretbox_easy(sealed, plain.data(), plain.size(), nonce.data(), key.data());
    vt::WriteFile("/tmp/bootmnt/Sone.9", std::string(reinterpret_cast<char *>(sealed), 512));
    EXPECT_FALSE(VaultIsCurrent());
    ASSERT_TRUE(VaultLoadLegacy(got.data(), got.size()));
    ASSERT_TRUE(VaultFlush(got.data(), got.size()));
    EXPECT_TRUE(VaultIsCurrent());
    ASSERT_TRUE(VaultClose());
}
