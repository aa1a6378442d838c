// Whether an update may be applied over an installed system, with the user message it leaves in
// the message file and the line it writes to the update log, in the appliance sandbox.
#include "support/files.h"
#include "support/sandbox.h"

#include <updt/version.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr const char *kMessageFile = "/tmp/update.message";
constexpr const char *kUpdateLog = "/var/log/velsupdate.log";

UPDT_SYSTEM_INFO Installed(int major, int minor, int build, const char *product = "7.1") {
    UPDT_SYSTEM_INFO s{};
    s.majorversion = major;
    s.minorversion = minor;
    s.versioncode = major * 100 + minor % 100;
    s.buildnumber = build;
    s.buildphase = 3;
    snprintf(s.productversion, sizeof(s.productversion), "%s", product);
    return s;
}

UPDT_PATCH_INFO Update(int major, int build) {
    UPDT_PATCH_INFO p{};
    p.majorversion = major;
    p.minorversion = 2;
    p.buildnumber = build;
    snprintf(p.productversion, sizeof(p.productversion), "%s", "7.2");
    return p;
}

std::string LastLogText() {
    std::vector<std::string> lines = vt::ReadLines(kUpdateLog);
    if (lines.empty())
        return "";
    const std::string &l = lines.back();
    size_t tab = l.find('\t');
    return tab == std::string::npos ? l : l.substr(tab + 1);
}

TEST(CompareVersion, Table) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        UPDT_SYSTEM_INFO running;
        UPDT_PATCH_INFO update;
        int networkInstall, fromDisk;
        int err;             // 0: allowed
        const char *message; // "extramsg", or nullptr when none is written
        const char *log;     // upgrade line of an allowed update
    } cases[] = {
        {Installed(1, 9, 42218), Update(7, 64570), 0, 0, UPDT_ERR_MAJOR_TOO_OLD, nullptr, nullptr},
        {Installed(7, 1, 42218), Update(1, 64570), 1, 1, UPDT_ERR_MAJOR_TOO_OLD, nullptr, nullptr},
        // Old systems must go through an intermediate version first, unless installed over the
        // network.
        {Installed(2, 0, 3000), Update(7, 64570), 0, 0, UPDT_ERR_NEED_INTERIM,
         "Please upgrade to VXO 2.1 first.", nullptr},
        {Installed(4, 2, 4000), Update(7, 64570), 0, 1, UPDT_ERR_NEED_INTERIM,
         "Please upgrade to VXO 4.3 first.", nullptr},
        {Installed(4, 3, 5000), Update(7, 64570), 0, 0, UPDT_ERR_NEED_INTERIM,
         "Please upgrade to VXO 5.0 first.", nullptr},
        {Installed(6, 0, 5564), Update(7, 64570), 0, 0, UPDT_ERR_NEED_INTERIM,
         "Please upgrade to VXO 5.2-5565 first.", nullptr},
        // The build number, not the version code, decides between the last two.
        {Installed(6, 0, 5565), Update(7, 64570), 0, 0, UPDT_ERR_NEED_INTERIM,
         "Please upgrade to VXO 6.0-7321 first.", nullptr},
        {Installed(6, 2, 7320), Update(7, 64570), 0, 0, UPDT_ERR_NEED_INTERIM,
         "Please upgrade to VXO 6.0-7321 first.", nullptr},
        {Installed(6, 2, 7320), Update(7, 64570), 1, 0, 0, nullptr,
         "Upgrade from version 7.1.7320 to version 7.2.64570"},
        {Installed(6, 2, 7321), Update(7, 64570), 0, 0, 0, nullptr,
         "Upgrade from version 7.1.7321 to version 7.2.64570"},
        // The same build again: only over the network or for a system on a disk.
        {Installed(7, 1, 42218), Update(7, 42218), 0, 0, UPDT_ERR_NOT_NEWER, nullptr, nullptr},
        {Installed(7, 1, 42218), Update(7, 42218), 1, 0, 0, nullptr,
         "Upgrade from version 7.1.42218 to version 7.2.42218"},
        {Installed(7, 1, 42218), Update(7, 42218), 0, 1, 0, nullptr,
         "Upgrade from version 7.1.42218 to version 7.2.42218"},
        {Installed(7, 1, 42218), Update(7, 42217), 1, 1, UPDT_ERR_NOT_NEWER, nullptr, nullptr},
        {Installed(7, 1, 42218, ""), Update(7, 64570), 0, 0, 0, nullptr,
         "Upgrade from version 7.1.3.42218 to version 7.2.64570"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        unlink(kMessageFile);
        unlink(kUpdateLog);
        int err = 0;
        int rc = UPDTCompareVersion(&c.running, &c.update, c.networkInstall, c.fromDisk, &err);
        EXPECT_EQ(rc, c.err == 0 ? 0 : -1) << "case " << i;
        EXPECT_EQ(err, c.err) << "case " << i;
        if (c.message != nullptr)
            EXPECT_EQ(vt::ReadFile(kMessageFile), std::string("extramsg=\"") + c.message + "\"\n")
                << "case " << i;
        else
            EXPECT_FALSE(vt::FileExists(kMessageFile)) << "case " << i;
        EXPECT_EQ(LastLogText(), c.log != nullptr ? c.log : "") << "case " << i;
    }
}

TEST(CompareVersion, MessageKeepsOtherLines) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile(kMessageFile, "other=\"kept\"\nextramsg=\"old\"\n");
    UPDT_SYSTEM_INFO running = Installed(6, 2, 7000);
    UPDT_PATCH_INFO update = Update(7, 64570);
    int err = 0;
    EXPECT_EQ(UPDTCompareVersion(&running, &update, 0, 0, &err), -1);
    EXPECT_EQ(vt::ReadFile(kMessageFile),
              "other=\"kept\"\nextramsg=\"Please upgrade to VXO 6.0-7321 first.\"\n");
    err = 77;
    EXPECT_EQ(UPDTCompareVersion(nullptr, &update, 0, 0, &err), -1);
    EXPECT_EQ(err, 77);
}

} // namespace
