// The sandbox fixture of the expansion-unit tests: the BIOS driver stand-in saying units are
// supported, fabricated host directories under "/sys/class/scsi_host/" with a chip stand-in
// behind each GPIO file, and the protocol pauses recorded instead of slept.
#pragma once

#include "ebox/velshw_ebox_internal.h"
#include "support/ebox_chip.h"
#include "support/fuse_file.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vels::test {

inline std::vector<unsigned long> &EboxPauses() {
    static std::vector<unsigned long> pauses;
    return pauses;
}

inline void EboxRecordPause(unsigned long microseconds) {
    EboxPauses().push_back(microseconds);
}

// The keys of a unit's information file.
inline EboxKeys EboxInfo(const std::string &deviceId, const std::string &emid,
                         const std::string &unique, const std::string &devices,
                         const std::string &sataHost = "ata1", const std::string &portNo = "1") {
    return {{"vendorid", "0x1b4b"}, {"deviceid", deviceId},        {"EMID", emid},
            {"Unique", unique},     {"vels_device_list", devices}, {"sata_host", sataHost},
            {"port_no", portNo},    {"error_handle", "no"},        {"deepsleep_support", "no"}};
}

class EboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VELS_REQUIRE_SANDBOX();
        const std::string why = FuseFile::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        bios_ = std::make_unique<BiosStandin>(1);
        EboxPauses().clear();
        velshw::ebox::SetPause(EboxRecordPause);
    }
    void TearDown() override { velshw::ebox::SetPause(nullptr); }

    // A host directory with its information file and a chip stand-in behind its GPIO file.
    EboxChip &AddHost(const std::string &entry, ChipFamily family, const EboxKeys &keys,
                      unsigned ledPin = 3) {
        WriteEboxHost(entry, keys);
        chips_.push_back(std::make_unique<EboxChip>(family, HostDir(entry), ledPin));
        return *chips_.back();
    }

    static std::string HostDir(const std::string &entry) {
        return "/sys/class/scsi_host/" + entry + "/";
    }

    std::unique_ptr<BiosStandin> bios_;
    std::vector<std::unique_ptr<EboxChip>> chips_;
};

} // namespace vels::test
