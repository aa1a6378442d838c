// The HA configuration and its cache against real files.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <vlibc/hash.h>

#include "cluster/ha_fixture.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vels::test;
using namespace vels::test::ha;

namespace {

struct KeyCase {
    int type;
    int index;
    const char *key;
};

// Every real type once.
const KeyCase kRealTypes[] = {
    {0, 0, "drbd_if"},
    {1, 0, "drbd_if_origin"},
    {2, 0, "drbd_ip0"},
    {3, 0, "drbd_ip1"},
    {4, 0, "drbd_netmask"},
    {5, 0, "drbd_bond_mode_origin"},
    {6, 0, "drbd_mtu_origin"},
    {7, 0, "host0"},
    {8, 0, "host1"},
    {9, 0, "ip0"},
    {10, 0, "ip1"},
    {11, 0, "ping_serv_ip"},
    {12, 0, "corosync_key"},
    {13, 0, "ha_sn"},
    {14, 0, "ha_sn_custom"},
    {15, 0, "ha_model"},
    {16, 0, "ha_unique"},
    {17, 0, "ha_hostname"},
    {18, 0, "ha_if_main"},
    {19, 0, "ha_gateway"},
    {20, 0, "begin_time"},
    {21, 0, "is_hybrid"},
    {22, 0, "model_group"},
    {23, 0, "model0"},
    {24, 0, "model1"},
    {25, 0, "maxdisks0"},
    {26, 0, "maxdisks1"},
    {27, 0, "sn0"},
    {28, 0, "sn1"},
    {29, 0, "lan_num"},
    {30, 0, "ha_if0"},
    {31, 11, "ha_ip11"},
    {32, 2, "ha_netmask2"},
    {33, 3, "ha_if_enabled3"},
    {34, 4, "ha_bond_if4"},
    {35, 5, "ha_bond_ip5"},
    {36, 6, "ha_bond_netmask6"},
    {37, 7, "ha_bond_if_enabled7"},
    {38, 8, "ha_mac_8"},
    {39, 9, "mac0_9"},
    {40, 10, "mac1_10"},
};

std::string ValueOf(const char *key) {
    return std::string("v-") + key;
}

void WriteEveryKey() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const KeyCase &c : kRealTypes)
        entries.emplace_back(c.key, ValueOf(c.key));
    WriteConf(entries);
}

std::string Get(int type, int index, int size = 64) {
    std::vector<char> buf(size_t(size), 'x');
    if (HAConfGet(type, index, buf.data(), size) != 0)
        return "<fail>";
    return std::string(buf.data());
}

TEST(HAConfGet, EveryTypeWithoutTheCache) {
    VELS_REQUIRE_SANDBOX();
    WriteEveryKey();
    for (const KeyCase &c : kRealTypes) {
        SCOPED_TRACE(c.key);
        unlink(kCache.c_str());
        EXPECT_EQ(Get(c.type, c.index), ValueOf(c.key));
        if (c.type == HA_CONF_COROSYNC_KEY) {
            EXPECT_FALSE(FileExists(kCache));
        } else {
            EXPECT_EQ(ReadFile(kCache), std::string(c.key) + "=\"" + ValueOf(c.key) + "\"\n");
        }
    }
}

TEST(HAConfGet, EveryTypeThroughTheCache) {
    VELS_REQUIRE_SANDBOX();
    WriteEveryKey();
    std::vector<std::pair<std::string, std::string>> cached;
    for (const KeyCase &c : kRealTypes)
        cached.emplace_back(c.key, std::string("cached-") + c.key);
    WriteSettings(kCache, cached);
    for (const KeyCase &c : kRealTypes) {
        SCOPED_TRACE(c.key);
        // The cluster's key is never taken from the cache.
        EXPECT_EQ(Get(c.type, c.index),
                  c.type == HA_CONF_COROSYNC_KEY ? ValueOf(c.key) : std::string("cached-") + c.key);
    }
}

TEST(HAConfGet, DirectionTypes) {
    VELS_REQUIRE_SANDBOX();
    MakeHostLock();
    WriteConf({{"host0", "nodeA"},
               {"host1", "nodeB"},
               {"drbd_ip0", "10.0.0.1"},
               {"drbd_ip1", "10.0.0.2"},
               {"ip0", "192.168.1.1"},
               {"ip1", "192.168.1.2"},
               {"mac0_3", "00:11:22:33:44:00"},
               {"mac1_3", "00:11:22:33:44:01"}});
    const struct {
        const char *local;
        int direction;
        std::vector<std::string> values; // types 41 to 48
    } cases[] = {
        {"nodeA",
         0,
         {"10.0.0.1", "10.0.0.2", "nodeA", "nodeB", "192.168.1.1", "192.168.1.2",
          "00:11:22:33:44:00", "00:11:22:33:44:01"}},
        {"nodeB",
         1,
         {"10.0.0.2", "10.0.0.1", "nodeB", "nodeA", "192.168.1.2", "192.168.1.1",
          "00:11:22:33:44:01", "00:11:22:33:44:00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.local);
        // The HA package's file ends its line: the name is the same without it.
        WriteFile(kHostnameTmp, std::string(c.local) + "\n");
        EXPECT_EQ(HAGetHostDirection(), c.direction);
        for (int t = 41; t <= 48; ++t)
            EXPECT_EQ(Get(t, 3), c.values[size_t(t - 41)]) << "type " << t;
    }
}

TEST(HAConfGet, RefusedTypesAndIndexes) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"ha_ip11", "10.1.1.11"}, {"ha_ip12", "10.1.1.12"}, {"ha_ip-1", "bad"}});
    const struct {
        int type;
        int index;
        const char *value;
    } cases[] = {
        {31, 11, "10.1.1.11"}, {31, 12, "<fail>"}, {31, -1, "<fail>"},
        {49, 0, "<fail>"},     {-1, 0, "<fail>"},  {1000, 0, "<fail>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
        EXPECT_EQ(Get(c.type, c.index), c.value);
    }
    char buf[8];
    EXPECT_EQ(HAConfGet(31, 11, nullptr, 8), -1);
    EXPECT_EQ(HAConfGet(31, 11, buf, 0), -1);
    EXPECT_TRUE(SyslogContains("Failed to get the key of conf type 31, idx 12"));
    EXPECT_TRUE(SyslogContains("[HA-ERROR] conf.cc:"));
    // A missing key, and a missing file.
    EXPECT_EQ(Get(7, 0), "<fail>");
    unlink(kConf.c_str());
    EXPECT_EQ(Get(31, 11), "10.1.1.11"); // from the cache
    unlink(kCache.c_str());
    EXPECT_EQ(Get(31, 11), "<fail>");
}

// The custom serial fills a 31-byte buffer only as far as a terminator still fits.
TEST(HAConfGet, CustomSerialAlwaysTerminated) {
    VELS_REQUIRE_SANDBOX();
    const std::string serial(31, 'C');
    WriteConf({{"ha_sn_custom", serial}});
    char buf[40];
    memset(buf, 'x', sizeof(buf));
    ASSERT_EQ(HAConfGet(HA_CONF_HA_SN_CUSTOM, 0, buf, 31), 0);
    EXPECT_EQ(buf[30], '\0');
    EXPECT_EQ(std::string(buf), serial.substr(0, 30));
    ASSERT_EQ(HAConfGet(HA_CONF_HA_SN_CUSTOM, 0, buf, 40), 0);
    EXPECT_EQ(std::string(buf), serial);
}

TEST(HAConfGet, BadFiles) {
    VELS_REQUIRE_SANDBOX();
    // A line without a pair is passed over; a value longer than the reader's buffer fails.
    WriteFile(kConf,
              "garbage line\nhost0=\"nodeA\"\n=\"x\"\nmodel0=\"" + std::string(1100, 'm') + "\"\n");
    EXPECT_EQ(Get(7, 0), "nodeA");
    EXPECT_EQ(Get(23, 0), "<fail>");
    EXPECT_TRUE(SyslogContains(strerror(ENOBUFS)));
    EXPECT_EQ(ReadFile(kCache), "host0=\"nodeA\"\n");
}

TEST(HAConfGet, UntrustedCacheIgnoredAndLeftAlone) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"host0", "nodeA"}});
    // Another user's cache.
    WriteSettings(kCache, {{"host0", "intruder"}});
    GiveAway(kCache);
    EXPECT_EQ(Get(7, 0), "nodeA");
    EXPECT_EQ(ReadFile(kCache), "host0=\"intruder\"\n");
    EXPECT_TRUE(SyslogContains("Failed to set key"));
    // A link: neither read nor written through.
    unlink(kCache.c_str());
    WriteSettings("/var/lib/elsewhere", {{"host0", "linked"}});
    ASSERT_EQ(symlink("/var/lib/elsewhere", kCache.c_str()), 0);
    EXPECT_EQ(Get(7, 0), "nodeA");
    EXPECT_EQ(ReadFile("/var/lib/elsewhere"), "host0=\"linked\"\n");
    EXPECT_EQ(HAConfSet(HA_CONF_HOST1, 0, "nodeB"), 0);
    EXPECT_EQ(ReadFile("/var/lib/elsewhere"), "host0=\"linked\"\n");
}

// Whatever the umask, nobody but root may write the cache it creates.
TEST(HAConfGet, CacheCreatedWritableByRootAlone) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"host0", "nodeA"}});
    unlink(kCache.c_str());
    const mode_t saved = umask(0);
    const std::string got = Get(7, 0);
    umask(saved);
    EXPECT_EQ(got, "nodeA");
    struct stat st;
    ASSERT_EQ(stat(kCache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(kCache), "host0=\"nodeA\"\n");
}

TEST(HAConfSet, FileAndCache) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"host0", "old"}, {"lan_num", "2"}});
    EXPECT_EQ(HAConfSet(HA_CONF_HOST0, 0, "nodeA"), 0);
    EXPECT_EQ(HAConfSet(HA_CONF_HA_IP, 4, "10.0.0.4"), 0);
    EXPECT_EQ(HAConfSet(HA_CONF_COROSYNC_KEY, 0, "s3cret"), 0);
    EXPECT_EQ(ReadFile(kConf),
              "host0=\"nodeA\"\nlan_num=\"2\"\nha_ip4=\"10.0.0.4\"\ncorosync_key=\"s3cret\"\n");
    EXPECT_EQ(ReadFile(kCache), "host0=\"nodeA\"\nha_ip4=\"10.0.0.4\"\n");
    EXPECT_FALSE(SyslogContains("s3cret"));
}

TEST(HAConfSet, ValuesThatWouldBreakTheFileRefused) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"host0", "nodeA"}});
    const std::string before = ReadFile(kConf);
    for (const char *value : {"a\"b", "a\nb", "a\rb", "x\" evil=\"y"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(HAConfSet(HA_CONF_HOST1, 0, value), -1);
        EXPECT_EQ(ReadFile(kConf), before);
        EXPECT_FALSE(FileExists(kCache));
    }
    EXPECT_TRUE(SyslogContains("Failed to set key: host1"));
    EXPECT_EQ(HAConfSet(HA_CONF_HOST1, 0, nullptr), -1);
    EXPECT_EQ(HAConfSet(HA_CONF_HA_IP, 12, "x"), -1);
    EXPECT_EQ(HAConfSet(HA_CONF_HA_IP, -1, "x"), -1);
}

TEST(HAConfGetAll, RecordFromFile) {
    VELS_REQUIRE_SANDBOX();
    HAConfRecord rec;
    memset(&rec, 'x', sizeof(rec));
    WriteConf({{"lan_num", "2"}});
    ASSERT_EQ(HAConfGetAll(&rec), 0); // one key is enough
    EXPECT_STREQ(rec.lan_num, "2");
    EXPECT_STREQ(rec.host0, ""); // every other field empty
    EXPECT_STREQ(rec.ha_if[11], "");
    EXPECT_STREQ(rec.mac1[0], "");
    EXPECT_TRUE(SyslogContains("There is no key:ha_if0"));
    WriteConf({{"host0", "nodeA"},
               {"drbd_bond_mode_origin", "4"},
               {"ha_if3", "eth3"},
               {"mac1_11", "00:11:22:33:44:55"},
               {"corosync_key", "0123456789abc"},
               {"sn1", std::string(20, 'S')}});
    HAConfRecord r2 = {};
    ASSERT_EQ(HAConfGetAll(&r2), 0);
    EXPECT_STREQ(r2.host0, "nodeA");
    EXPECT_STREQ(r2.drbd_bond_mode_origin, "4");
    EXPECT_STREQ(r2.ha_if[3], "eth3");
    EXPECT_STREQ(r2.mac1[11], "00:11:22:33:44:55");
    EXPECT_STREQ(r2.corosync_key, "012345678");
    EXPECT_EQ(std::string(r2.sn1), std::string(15, 'S'));
    WriteFile(kConf, "");
    EXPECT_EQ(HAConfGetAll(&r2), -1);
    EXPECT_EQ(HAConfGetAll(nullptr), -1);
}

TEST(HAConfSetAll, WritesEveryFieldButTheKeyAndDropsTheCache) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"corosync_key", "s3cret"}, {"host0", "old"}, {"other", "kept"}});
    EXPECT_EQ(Get(7, 0), "old");
    ASSERT_TRUE(FileExists(kCache));
    HAConfRecord rec = {};
    strcpy(rec.host0, "nodeA");
    strcpy(rec.ha_ip[5], "10.0.0.5");
    strcpy(rec.corosync_key, "other");
    memset(rec.lan_num, '9', sizeof(rec.lan_num)); // filled to its last byte
    ASSERT_EQ(HAConfSetAll(&rec), 0);
    // A value read before must not outlive the write in the cache.
    EXPECT_FALSE(FileExists(kCache));
    EXPECT_EQ(Get(7, 0), "nodeA");
    EXPECT_EQ(Get(31, 5), "10.0.0.5");
    EXPECT_EQ(Get(29, 0), "99999999");
    EXPECT_EQ(Get(12, 0), "s3cret");
    EXPECT_EQ(Get(8, 0), "");
    EXPECT_TRUE(ReadFile(kConf).find("other=\"kept\"\n") != std::string::npos);
    EXPECT_EQ(HAConfSetAll(nullptr), -1);
}

TEST(HAConfHashWrite, KeysAndCache) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"host0", "old"}});
    EXPECT_EQ(Get(7, 0), "old");
    vlibc::SzHashPtr hash(VLIBCHashAlloc(512));
    VLIBSZHASH *h = hash.release();
    EXPECT_EQ(HAConfHashSet(&h, HA_CONF_HOST0, 0, "nodeA"), 0);
    EXPECT_EQ(HAConfHashSet(&h, HA_CONF_HA_BOND_IP, 2, "10.0.2.2"), 0);
    EXPECT_EQ(HAConfHashSet(&h, HA_CONF_HA_BOND_IP, -1, "x"), -1);
    EXPECT_EQ(HAConfHashSet(&h, 41, 0, "x"), -1);
    EXPECT_EQ(HAConfHashSet(&h, HA_CONF_HOST1, 0, "a\"b"), -1);
    EXPECT_EQ(HAConfHashSet(&h, HA_CONF_COROSYNC_KEY, 0, "s3\"cret"), -1);
    hash.reset(h);
    EXPECT_TRUE(SyslogContains("Invalid index: -1"));
    EXPECT_FALSE(SyslogContains("s3\"cret"));
    ASSERT_EQ(HAConfHashWrite(hash.get()), 0);
    EXPECT_EQ(ReadFile(kConf), "host0=\"nodeA\"\nha_bond_ip2=\"10.0.2.2\"\n");
    EXPECT_FALSE(FileExists(kCache));
    // The caller's hash keeps its keys.
    EXPECT_STREQ(VLIBCSzHashGetValue(hash.get(), "host0"), "nodeA");
    EXPECT_EQ(HAConfHashWrite(nullptr), -1);
    // Only a negative index is refused here: the key takes any index the caller gives.
    vlibc::SzHashPtr more(VLIBCHashAlloc(16));
    h = more.release();
    EXPECT_EQ(HAConfHashSet(&h, HA_CONF_HA_IF, 12, "eth12"), 0);
    more.reset(h);
    EXPECT_STREQ(VLIBCSzHashGetValue(more.get(), "ha_if12"), "eth12");
}

TEST(HAConfReset, FromPackageCopyOrCleared) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"host0", "nodeA"}, {"ip0", "10.0.0.1"}});
    EXPECT_EQ(Get(7, 0), "nodeA");
    ASSERT_EQ(HAConfReset(), 0);
    EXPECT_EQ(ReadFile(kConf), "host0=\"\"\nip0=\"\"\n");
    EXPECT_FALSE(FileExists(kCache));
    EXPECT_EQ(Get(7, 0), "");
    WriteFile("/var/packages/Pairmont/target/etc/ha.conf", "host0=\"fresh\"\n");
    ASSERT_EQ(HAConfReset(), 0);
    EXPECT_FALSE(FileExists(kCache));
    EXPECT_EQ(ReadFile(kConf), "host0=\"fresh\"\n");
    EXPECT_EQ(Get(7, 0), "fresh");
}

TEST(HANodeTypeToConfType, Table) {
    const int cases[][2] = {{0, 49}, {1, 43}, {2, 44}, {3, 7}, {4, 8}, {5, 49}, {-1, 49}};
    for (const auto &c : cases)
        EXPECT_EQ(HANodeTypeToConfType(c[0]), c[1]) << c[0];
}

TEST(HAConfKeyName, Limits) {
    char key[HA_CONF_KEY_SIZE];
    EXPECT_TRUE(HAConfKeyName(38, 11, key));
    EXPECT_STREQ(key, "ha_mac_11");
    EXPECT_TRUE(HAConfKeyName(7, 99, key)); // plain types ignore the index
    EXPECT_STREQ(key, "host0");
    EXPECT_FALSE(HAConfKeyName(41, 0, key));
    EXPECT_FALSE(HAConfKeyName(-1, 0, key));
    EXPECT_FALSE(HAConfKeyName(30, 12, key));
    EXPECT_FALSE(HAConfKeyName(30, -1, key));
    int real = -1;
    EXPECT_TRUE(HAConfTypeMap(40, &real));
    EXPECT_EQ(real, 40);
    EXPECT_FALSE(HAConfTypeMap(49, &real));
    EXPECT_FALSE(HAConfTypeMap(-2, &real));
}

} // namespace
