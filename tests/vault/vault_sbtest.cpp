// The key vault on a real boot partition (ext2 on a loop device as "/dev/velsboot2") under the
// boot lock, with the device's identity in fabricated kernel files.
#include "support/files.h"
#include "support/kernel.h"
#include "support/loopdev.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include "velsvault_internal.h"

#include <velsvault/vault.h>
#include <vlibc/device.h>

#include <gtest/gtest.h>
#include <sodium.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr const char *kVault = "/tmp/bootmnt/Sone.9";
using Bytes = std::vector<unsigned char>;

Bytes Plaintext(unsigned char seed) {
    Bytes p(VAULT_PLAIN_SIZE);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = static_cast<unsigned char>(seed + i * 7);
    return p;
}

void Identity(const std::string &serial, const std::string &mac) {
    vt::FabricateProcSysKernel();
    vt::WriteKernelFile("vels_install_flag", "");
    vt::WriteKernelFile("vels_serial", serial + "\n");
    vt::WriteKernelFile("vels_internal_netif_num", "1\n");
    vt::WriteKernelFile("vels_mac_addresses", mac + "\n");
}

// A unit with its boot partition, the vault made available through VaultOpen.
class VaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VELS_REQUIRE_SANDBOX();
        Identity("1930PDN123456", "001132a1b2c3");
        boot_ = std::make_unique<vt::LoopImage>("/dev/velsboot2", 8, "ext2");
        ASSERT_TRUE(VaultOpen());
    }
    void TearDown() override {
        if (boot_) {
            EXPECT_TRUE(VaultClose());
        }
    }
    // Seals plain under the legacy key as the earlier release did.
    static void SealLegacy(const Bytes &plain) {
        vault::Key key;
        vault::Nonce nonce;
        ASSERT_TRUE(vault::LegacyKeyGet(key));
        ASSERT_TRUE(vault::NonceGet(nonce));
        unsigned char sealed[VAULT_FILE_SIZE];
        ASSERT_EQ(
            crypto_secretbox_easy(sealed, plain.data(), plain.size(), nonce.data(), key.data()), 0);
        vt::WriteFile(kVault, std::string(reinterpret_cast<char *>(sealed), sizeof sealed), 0400);
    }
    std::unique_ptr<vt::LoopImage> boot_;
};

} // namespace

TEST_F(VaultTest, FlushThenLoadGivesThePlaintextBack) {
    const Bytes plain = Plaintext(1);
    ASSERT_TRUE(VaultFlush(plain.data(), plain.size()));
    struct stat st;
    ASSERT_EQ(stat(kVault, &st), 0);
    EXPECT_EQ(st.st_size, VAULT_FILE_SIZE);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_FALSE(vt::FileExists("/tmp/bootmnt/Sone.9.new"));
    EXPECT_TRUE(VaultPathCheck());
    EXPECT_TRUE(VaultIsCurrent());
    Bytes got(VAULT_PLAIN_SIZE);
    ASSERT_TRUE(VaultLoad(got.data(), got.size()));
    EXPECT_EQ(got, plain);
    // The file is the authenticator and the ciphertext only: no plaintext in it.
    const std::string file = vt::ReadFile(kVault);
    EXPECT_EQ(file.find(std::string(reinterpret_cast<const char *>(plain.data()), 16)),
              std::string::npos);
}

TEST_F(VaultTest, BufferOfAnotherSizeLeavesTheFileAlone) {
    const Bytes plain = Plaintext(2);
    ASSERT_TRUE(VaultFlush(plain.data(), plain.size()));
    const std::string before = vt::ReadFile(kVault);
    Bytes big(VAULT_PLAIN_SIZE + 1, 0xAA);
    for (size_t size : {size_t{0}, size_t{495}, size_t{497}}) {
        EXPECT_FALSE(VaultFlush(big.data(), size)) << size;
        EXPECT_FALSE(VaultLoad(big.data(), size)) << size;
        EXPECT_FALSE(VaultLoadLegacy(big.data(), size)) << size;
    }
    EXPECT_EQ(vt::ReadFile(kVault), before);
}

TEST_F(VaultTest, FileOfTheWrongSizeIsRefused) {
    for (size_t size : {511u, 513u, 0u}) {
        vt::WriteFile(kVault, std::string(size, 'x'));
        Bytes got(VAULT_PLAIN_SIZE);
        EXPECT_FALSE(VaultLoad(got.data(), got.size())) << size;
        EXPECT_FALSE(VaultIsCurrent()) << size;
    }
    EXPECT_TRUE(vt::SyslogContains("invalid Vault: st_size"));
    EXPECT_FALSE(vt::SyslogContains("fail to decrypt vault"));
}

TEST_F(VaultTest, NotARegularFileIsRefused) {
    ASSERT_EQ(mkdir(kVault, 0700), 0);
    Bytes got(VAULT_PLAIN_SIZE);
    EXPECT_FALSE(VaultLoad(got.data(), got.size()));
    EXPECT_TRUE(vt::SyslogContains("invalid Vault: !S_ISREG"));
}

TEST_F(VaultTest, MissingVaultIsNotCurrentAndFailsToLoad) {
    EXPECT_FALSE(VaultPathCheck());
    EXPECT_FALSE(VaultIsCurrent());
    Bytes got(VAULT_PLAIN_SIZE);
    EXPECT_FALSE(VaultLoadLegacy(got.data(), got.size()));
    EXPECT_TRUE(vt::SyslogContains("unable to load the Vault (open), No such file or directory"));
}

TEST_F(VaultTest, SealedOnAnotherDeviceDoesNotOpen) {
    const Bytes plain = Plaintext(3);
    ASSERT_TRUE(VaultFlush(plain.data(), plain.size()));
    const std::string sealed = vt::ReadFile(kVault);
    struct Other {
        const char *serial, *mac;
    };
    for (const Other &o :
         {Other{"1930PDN123457", "001132a1b2c3"}, Other{"1930PDN123456", "001132a1b2c4"}}) {
        Identity(o.serial, o.mac);
        Bytes got(VAULT_PLAIN_SIZE);
        EXPECT_FALSE(VaultIsCurrent()) << o.serial << " " << o.mac;
        EXPECT_FALSE(VaultLoad(got.data(), got.size())) << o.serial << " " << o.mac;
        EXPECT_EQ(vt::ReadFile(kVault), sealed);
    }
    EXPECT_TRUE(vt::SyslogContains("fail to decrypt vault"));
    Identity("1930PDN123456", "001132a1b2c3");
    EXPECT_TRUE(VaultIsCurrent());
}

TEST_F(VaultTest, NoKeyWithoutTheDeviceIdentity) {
    vt::FabricateProcSysKernel(); // no serial, no addresses
    vt::WriteKernelFile("vels_install_flag", "");
    const Bytes plain = Plaintext(4);
    Bytes got(VAULT_PLAIN_SIZE);
    EXPECT_FALSE(VaultFlush(plain.data(), plain.size()));
    EXPECT_FALSE(VaultLoad(got.data(), got.size()));
    EXPECT_FALSE(VaultLoadLegacy(got.data(), got.size()));
    unsigned char key[VAULT_KEY_SIZE];
    EXPECT_FALSE(VaultGetKey(key));
    EXPECT_TRUE(vt::SyslogContains("fail to get key"));
    EXPECT_TRUE(vt::SyslogContains("fail to get legacy key"));
    EXPECT_FALSE(VaultPathCheck());
}

TEST_F(VaultTest, LegacyVaultIsResealedUnderTheCurrentKey) {
    const Bytes plain = Plaintext(5);
    SealLegacy(plain);
    EXPECT_FALSE(VaultIsCurrent());
    Bytes got(VAULT_PLAIN_SIZE);
    EXPECT_FALSE(VaultLoad(got.data(), got.size()));
    ASSERT_TRUE(VaultLoadLegacy(got.data(), got.size()));
    EXPECT_EQ(got, plain);
    ASSERT_TRUE(VaultFlush(got.data(), got.size()));
    EXPECT_TRUE(VaultIsCurrent());
    // A second run finds it current and changes nothing.
    const std::string resealed = vt::ReadFile(kVault);
    EXPECT_TRUE(VaultIsCurrent());
    EXPECT_EQ(vt::ReadFile(kVault), resealed);
    Bytes again(VAULT_PLAIN_SIZE);
    ASSERT_TRUE(VaultLoad(again.data(), again.size()));
    EXPECT_EQ(again, plain);
}

TEST_F(VaultTest, CurrentKeyIsTheDigestOfTheThreeIdentityDigests) {
    unsigned char parts[48], want[32], got[32];
    ASSERT_TRUE(SerialDigestGet(parts, 16));
    ASSERT_TRUE(MacAddressesHash(parts + 16, 16));
    ASSERT_TRUE(CpuIdentityHash(parts + 32, 16));
    crypto_generichash(want, sizeof want, parts, sizeof parts, nullptr, 0);
    ASSERT_TRUE(VaultGetKey(got));
    EXPECT_EQ(memcmp(got, want, 32), 0);
}

TEST_F(VaultTest, LeftoverOfACutFlushDoesNotStopTheNext) {
    vt::WriteFile("/tmp/bootmnt/Sone.9.new", "half", 0400);
    const Bytes plain = Plaintext(6);
    ASSERT_TRUE(VaultFlush(plain.data(), plain.size()));
    EXPECT_TRUE(VaultIsCurrent());
    EXPECT_FALSE(vt::FileExists("/tmp/bootmnt/Sone.9.new"));
}

// Killed at any point of a flush, the vault still opens: to the old plaintext or the new one.
TEST_F(VaultTest, KilledDuringAFlushLeavesAVaultThatOpens) {
    const Bytes oldPlain = Plaintext(7), newPlain = Plaintext(8);
    ASSERT_TRUE(VaultFlush(oldPlain.data(), oldPlain.size()));
    for (int delayUs = 0; delayUs < 4000; delayUs += 100) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;)
                VaultFlush((delayUs / 100) % 2 ? newPlain.data() : oldPlain.data(),
                           VAULT_PLAIN_SIZE);
        }
        usleep(static_cast<useconds_t>(delayUs));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        Bytes got(VAULT_PLAIN_SIZE);
        ASSERT_TRUE(VaultLoad(got.data(), got.size())) << "killed after " << delayUs << " us";
        EXPECT_TRUE(got == oldPlain || got == newPlain) << delayUs;
    }
}

namespace {

// The syslog severity of the first line holding text after the "file:line " prefix, -1 when
// there is none.
int Severity(const std::string &text) {
    for (const std::string &line : vt::SyslogLines()) {
        const size_t at = line.find(" " + text);
        if (line.empty() || line[0] != '<' || at == std::string::npos)
            continue;
        // The prefix the logging macro adds: "<source>.cpp:<line> ".
        const size_t colon = line.rfind(':', at);
        if (colon == std::string::npos || line.compare(colon - 4, 4, ".cpp") != 0 ||
            line.find_first_not_of("0123456789", colon + 1) != at)
            return -2;
        return atoi(line.c_str() + 1) & 7;
    }
    return -1;
}

} // namespace

// Each failure names itself at its priority, behind the source location.
TEST_F(VaultTest, FailuresAreLoggedAtTheirPriority) {
    Bytes buf(VAULT_PLAIN_SIZE);
    struct Case {
        const char *message;
        int priority;
    };
    vt::WriteFile(kVault, std::string(511, 'x'));
    EXPECT_FALSE(VaultLoad(buf.data(), buf.size()));
    unlink(kVault);
    ASSERT_EQ(mkdir(kVault, 0700), 0);
    EXPECT_FALSE(VaultLoadLegacy(buf.data(), buf.size()));
    rmdir(kVault);
    EXPECT_FALSE(VaultLoad(buf.data(), buf.size()));
    vt::WriteFile(kVault, std::string(512, 'x'));
    EXPECT_FALSE(VaultLoad(buf.data(), buf.size()));
    ASSERT_EQ(mkdir("/tmp/bootmnt/Sone.9.new", 0700), 0); // the new file cannot be made
    EXPECT_FALSE(VaultFlush(buf.data(), buf.size()));
    rmdir("/tmp/bootmnt/Sone.9.new");
    vt::FabricateProcSysKernel(); // no identity
    EXPECT_FALSE(VaultFlush(buf.data(), buf.size()));
    const Case cases[] = {
        {"invalid Vault: st_size", LOG_CRIT},
        {"invalid Vault: !S_ISREG", LOG_CRIT},
        {"unable to load the Vault (open), No such file or directory", LOG_CRIT},
        {"fail to decrypt vault", LOG_ERR},
        {"unable to flush the Vault (open), File exists", LOG_CRIT},
        {"fail to get key", LOG_ERR},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Severity(c.message), c.priority) << c.message;
}

// The legacy key reads the processor description without its run-time lines: a changed clock
// or bogomips line keeps the vault open, another processor does not.
TEST_F(VaultTest, LegacyKeyLeavesOutTheLinesThatChangeAtRunTime) {
    const std::string cpuinfo = "/tmp/cpuinfo";
    auto describe = [&](const char *model, const char *mhz, const char *bogomips) {
        vt::WriteFile(cpuinfo, std::string("processor\t: 0\nmodel name\t: ") + model +
                                   "\ncpu MHz\t\t: " + mhz + "\nbogomips\t: " + bogomips +
                                   "\nflags\t\t: fpu vme\n\n");
    };
    describe("Vels C1", "1200.000", "4800.00");
    if (mount(cpuinfo.c_str(), "/proc/cpuinfo", nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind a file over /proc/cpuinfo here: " << strerror(errno);
    const Bytes plain = Plaintext(9);
    SealLegacy(plain);
    struct Case {
        const char *model, *mhz, *bogomips;
        bool opens;
    };
    const Case cases[] = {
        {"Vels C1", "1200.000", "4800.00", true},
        {"Vels C1", "2400.117", "4801.21", true},
        {"Vels C2", "1200.000", "4800.00", false},
    };
    for (const Case &c : cases) {
        describe(c.model, c.mhz, c.bogomips);
        Bytes got(VAULT_PLAIN_SIZE);
        EXPECT_EQ(VaultLoadLegacy(got.data(), got.size()), c.opens) << c.model << " " << c.mhz;
        if (c.opens) {
            EXPECT_EQ(got, plain);
        }
    }
    umount("/proc/cpuinfo");
}
