// What a test needs to know about the appliance VM it may be running in (tests/vm/vels-vm).
//
// A test program tests/<group>/<name>_vmtest.cpp runs whole inside one boot of the VM, with the
// disks declared in tests/<group>/<name>_vmtest.vm (vels-vm options, one per line). Inside, the
// runner sets VELS_VM=1 and creates the marker "/.vels-vm"; the VM also lays the appliance
// sandbox's layout, so VELS_REQUIRE_SANDBOX() and the sandbox helpers work there too. A case
// starts with VELS_REQUIRE_VM(): outside the VM it reports itself skipped with the reason.
//
// Disks probe in parallel, so "sda" and "sdb" are not fixed between boots: find a declared disk
// by its serial.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vels::test {

inline constexpr const char *kVmMarker = "/.vels-vm";

bool InVm();
std::string VmUnavailableReason();

// The serial a disk reports: the unit serial number page of SCSI and SATA disks (as the kernel
// read it), else the USB device's serial string. "" when it has none.
std::string VmDiskSerial(const std::string &block_name);

// "/dev/sdX" of the disk declared with `serial`; "" when no disk reports it.
std::string VmDiskBySerial(const std::string &serial);

// Like VmDiskBySerial, but throws std::runtime_error naming the serial when it is not found.
std::string VmRequireDisk(const std::string &serial);

// The device of partition `n` of `disk` ("/dev/sdb", 1 -> "/dev/sdb1"; "/dev/nvme0n1" -> "p1").
std::string VmPartition(const std::string &disk, int n);

// The block devices ("sda", ...) of SCSI, SATA and USB disks the guest sees, sorted.
std::vector<std::string> VmDisks();

} // namespace vels::test

#define VELS_REQUIRE_VM()                                                                          \
    do {                                                                                           \
        if (!::vels::test::InVm())                                                                 \
            GTEST_SKIP() << ::vels::test::VmUnavailableReason();                                   \
    } while (0)
