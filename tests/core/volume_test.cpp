// Volume paths and roots, and the volume-table parser over a table file of the test's own.
#include "volume_internal.h"

#include "support/files.h"

#include <vlibc/error.h>
#include <vlibc/volume.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vels::test::TempDir;
using vels::test::WriteFile;

// The result has three values: 1 for a volume path, 0 for some other path, -1 for a bad argument,
// which also sets the error code.
TEST(VLIBVolumePathParse, KindAndNumber) {
    // The number must be followed by "/" or the end of the path, so "/volume1abc" and
    // "/volumeX2abc" give 0. 99999999999 does not fit in an int (at most 2147483647) and is
    // refused, not wrapped.
    struct Case {
        const char *path;
        int rc, num, kind;
    } cases[] = {
        {"/volume1", 1, 1, VOLUME_KIND_INTERNAL},
        {"/volume12/share/f", 1, 12, VOLUME_KIND_INTERNAL},
        {"/volume1abc", 0, 0, 0},
        {"/volume-1", 0, 0, 0},
        {"/volumeX2/share", 1, 2, VOLUME_KIND_X},
        {"/volumeX2abc", 0, 0, 0},
        {"/volumeUSB1/usbshare", 1, 1, VOLUME_KIND_USB},
        {"/volumeSATA3/satashare", 1, 3, VOLUME_KIND_SATA},
        {"/volumeGluster4/b", 1, 4, VOLUME_KIND_GLUSTER},
        {"/volume99999999999/x", 0, 0, 0},
        {"/tmp/x", 0, 0, 0},
    };
    for (const auto &c : cases) {
        // -7 is no expected value, so a result of 1 with an output left unwritten fails. For a
        // result of 0 the outputs are not compared.
        int num = -7, kind = -7;
        int rc = VLIBVolumePathParse(c.path, &num, &kind);
        EXPECT_EQ(rc, c.rc) << c.path;
        if (rc == 1) {
            EXPECT_EQ(num, c.num) << c.path;
            EXPECT_EQ(kind, c.kind) << c.path;
        }
    }
    int num = 0, kind = 0;
    EXPECT_EQ(VLIBVolumePathParse(nullptr, &num, &kind), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBVolumePathRootGet, RootAndKindOfPaths) {
    // Internal, X and Gluster roots are one path component, with an optional ".snap_" and number
    // on an internal one. USB and SATA roots take two: "/volumeUSB2/usbshare1-2/x" gives
    // "/volumeUSB2/usbshare1-2", and "/volumeUSB1/photos/f" has no root because its second
    // component is not a share name.
    struct Case {
        const char *path;
        const char *root; // nullptr: no volume root
        int kind;
    } cases[] = {
        {"/volume1", "/volume1", VOLUME_KIND_INTERNAL},
        {"/volume1/share/f", "/volume1", VOLUME_KIND_INTERNAL},
        {"/volume1.snap_3/share/f", "/volume1.snap_3", VOLUME_KIND_INTERNAL},
        {"/volumeGluster2/x", "/volumeGluster2", VOLUME_KIND_GLUSTER},
        {"/volumeX3/a", "/volumeX3", VOLUME_KIND_X},
        {"/volumeUSB2/usbshare1-2/x", "/volumeUSB2/usbshare1-2", VOLUME_KIND_USB},
        {"/volumeUSB1/usbshare", "/volumeUSB1/usbshare", VOLUME_KIND_USB},
        {"/volumeUSB1/usbshare1-2x/f", "/volumeUSB1/usbshare1-2x", VOLUME_KIND_USB},
        {"/volumeUSB1/photos/f", nullptr, 0},
        {"/volumeSATA1/satashare2-1/x", "/volumeSATA1/satashare2-1", VOLUME_KIND_SATA},
        {"/volumeSATA1/satashare/x", "/volumeSATA1/satashare", VOLUME_KIND_SATA},
        {"/volumeSATA1/satashareZ/x", nullptr, 0},
        {"/volumeSATA/satashare1-2/x", "/volumeSATA/satashare1-2", VOLUME_KIND_SATA},
        {"/volumeSATA/satashareQ", "/volumeSATA/satashare", VOLUME_KIND_SATA},
        {"/tmp/x", nullptr, 0},
        // A volume number must end the path or be followed by "/".
        {"/volume1abc/x", nullptr, 0},
        {"/volume1.snap_x", nullptr, 0},
        {"/volume1.snap_3abc/x", nullptr, 0},
    };
    for (const auto &c : cases) {
        // Zeroed so that the failure message below prints an empty string when the call wrote
        // nothing.
        VOLUME_ROOT_INFO root{};
        int rc = VLIBVolumePathRootGet(c.path, &root);
        if (c.root == nullptr) {
            EXPECT_EQ(rc, -1) << c.path << " got " << root.szRoot;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.path;
        EXPECT_STREQ(root.szRoot, c.root) << c.path;
        EXPECT_EQ(root.kind, c.kind) << c.path;
    }
}

TEST(VLIBVolumePathRootGet, ShareNameLongerThanTheRootRecord) {
    // The share name is read into a bounded buffer; a root that would not fit is no root.
    std::string path = "/volumeUSB1/usbshare" + std::string(300, 'a') + "/f";
    VOLUME_ROOT_INFO root{};
    EXPECT_EQ(VLIBVolumePathRootGet(path.c_str(), &root), -1);
    path = "/volumeSATA1/" + std::string(300, 's') + "/f";
    EXPECT_EQ(VLIBVolumePathRootGet(path.c_str(), &root), -1);
    EXPECT_EQ(VLIBVolumePathRootGet(nullptr, &root), -1);
    // The missing output is refused although the path is well formed.
    EXPECT_EQ(VLIBVolumeAttributeGet("/volume1", nullptr), -1);
}

// Named after the function, which its tests therefore call as ::VLIBVolumeTableEnum.
class VLIBVolumeTableEnum : public ::testing::Test {
  protected:
    // Must stay declared before table: members are initialised in order of declaration, and
    // table's path is built from dir.
    TempDir dir;
    // Just a path; the file exists once a test writes it.
    std::string table = dir / "volumetab";

    static std::vector<std::string> MountPoints(const VOLUME_TAB_ENTRY *p) {
        std::vector<std::string> out;
        for (; p != nullptr; p = p->pNext)
            out.push_back(p->szMountPoint);
        return out;
    }
};

TEST_F(VLIBVolumeTableEnum, ParsesRowsAndSkipsBadOnes) {
    // Six lines give three entries. The /volume2 row stops after its third column, the /volume5
    // row has an unknown location, and one line is empty. Tabs and repeated spaces separate
    // columns as well. An unknown container, unlike an unknown location, does not cost the row: it
    // becomes VOLUME_CNR_OTHER.
    WriteFile(table, "/dev/md2 /volume1 normal none loc-internal cnr-internal\n"
                     "/dev/md3 /volume2 crashed\n"
                     "/dev/md4\t/volume4  not_support building loc-eunit cnr-eunit\n"
                     "/dev/md5 /volume5 normal none loc-nas cnr-internal\n"
                     "\n"
                     "/dev/sdq1 /volumeUSB1/usbshare normal none loc-usb something\n");
    VOLUME_TAB_ENTRY *list = nullptr;
    // Clears what an earlier call may have left, so the code read below comes from this parse.
    VLIBCErrSet(0, "", 0);
    // Skipped rows do not make the call fail; the error code is the one sign of them. With a null
    // filter the rows that parse are kept.
    ASSERT_EQ(vlibc::volume::TableEnumFile(table.c_str(), &list, nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_VOLUME_TABLE); // the loc-nas row
    // Each kept row goes to the head of the list.
    EXPECT_EQ(MountPoints(list),
              (std::vector<std::string>{"/volumeUSB1/usbshare", "/volume4", "/volume1"}));
    ASSERT_NE(list, nullptr);
    // The names follow the order just checked, last row of the file first.
    const VOLUME_TAB_ENTRY *usb = list, *v4 = list->pNext, *v1 = list->pNext->pNext;
    EXPECT_EQ(usb->location, VOLUME_LOC_USB);
    EXPECT_EQ(usb->containerType, VOLUME_CNR_OTHER);
    EXPECT_STREQ(v4->szDevPath, "/dev/md4");
    EXPECT_EQ(v4->status, VOLUME_STATUS_NOT_SUPPORT);
    EXPECT_EQ(v4->task, VOLUME_TASK_BUILDING);
    EXPECT_EQ(v4->location, VOLUME_LOC_EUNIT);
    EXPECT_EQ(v4->containerType, VOLUME_CNR_EUNIT);
    EXPECT_EQ(v1->status, VOLUME_STATUS_NORMAL);
    EXPECT_EQ(v1->task, VOLUME_TASK_NONE);
    EXPECT_EQ(v1->location, VOLUME_LOC_INTERNAL);
    EXPECT_EQ(v1->containerType, VOLUME_CNR_INTERNAL);
    // The caller owns the list and frees it.
    VLIBVolumeTabListFree(list);
}

TEST_F(VLIBVolumeTableEnum, LongColumnsAreCut) {
    // The columns are 205 and 209 characters long and are cut to 127. The container is still read
    // correctly, so the cut-off rest of a column does not spill into the next one.
    WriteFile(table, "/dev/" + std::string(200, 'd') + " /volume1/" + std::string(200, 'm') +
                         " normal none loc-internal cnr-cross\n");
    VOLUME_TAB_ENTRY *list = nullptr;
    ASSERT_EQ(vlibc::volume::TableEnumFile(table.c_str(), &list, nullptr), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->szDevPath).size(), 127u);
    EXPECT_EQ(std::string(list->szMountPoint).size(), 127u);
    EXPECT_EQ(list->containerType, VOLUME_CNR_CROSS);
    VLIBVolumeTabListFree(list);
}

TEST_F(VLIBVolumeTableEnum, FilterAnswers) {
    WriteFile(table, "/dev/md2 /volume1 normal none loc-internal cnr-internal\n"
                     "/dev/sdq1 /volumeUSB1/usbshare normal none loc-usb cnr-other\n"
                     "/dev/md3 /volume2 normal none loc-internal cnr-internal\n");
    // The filter receives this mask through the second member of VOLUME_TAB_FILTER, so it has to
    // outlive the call.
    int mask = VOLUME_LOC_INTERNAL;
    VOLUME_TAB_FILTER byLocation{VLIBVolumeLocationFilter, &mask};
    VOLUME_TAB_ENTRY *list = nullptr;
    ASSERT_EQ(vlibc::volume::TableEnumFile(table.c_str(), &list, &byLocation), 0);
    EXPECT_EQ(MountPoints(list), (std::vector<std::string>{"/volume2", "/volume1"}));
    VLIBVolumeTabListFree(list);

    // State of the filter below, which captures nothing and gets it through the void pointer. It
    // keeps the first row and gives the chosen answer on its second call.
    struct Ctx {
        int calls = 0;
        int answerOnSecond;
    };
    auto second = [](VOLUME_TAB_ENTRY *, void *p) {
        auto *c = static_cast<Ctx *>(p);
        return ++c->calls == 2 ? c->answerOnSecond : VOLUME_FILTER_KEEP;
    };
    // The row that draws this answer is still kept, and reading ends there: /volume2 in the third
    // row does not appear.
    Ctx stop{0, VOLUME_FILTER_KEEP_STOP};
    VOLUME_TAB_FILTER keepStop{second, &stop};
    list = nullptr;
    ASSERT_EQ(vlibc::volume::TableEnumFile(table.c_str(), &list, &keepStop), 0);
    EXPECT_EQ(MountPoints(list), (std::vector<std::string>{"/volumeUSB1/usbshare", "/volume1"}));
    VLIBVolumeTabListFree(list);

    Ctx fail{0, VOLUME_FILTER_FAIL};
    VOLUME_TAB_FILTER failing{second, &fail};
    // A recognisable address in the output shows whether the call wrote it. The first row had
    // already been accepted when the filter failed, yet the caller must see nothing of the partial
    // list. The sentinel is a local object and must not go to VLIBVolumeTabListFree.
    VOLUME_TAB_ENTRY sentinel{};
    list = &sentinel;
    EXPECT_EQ(vlibc::volume::TableEnumFile(table.c_str(), &list, &failing), -1);
    EXPECT_EQ(list, &sentinel);

    // A missing entry fails the enumeration, while a missing mask just drops the row.
    EXPECT_EQ(VLIBVolumeLocationFilter(nullptr, &mask), VOLUME_FILTER_FAIL);
    VOLUME_TAB_ENTRY e{};
    e.location = VOLUME_LOC_USB;
    EXPECT_EQ(VLIBVolumeLocationFilter(&e, nullptr), VOLUME_FILTER_DROP);
}

TEST_F(VLIBVolumeTableEnum, MissingTableIsEmpty) {
    VOLUME_TAB_ENTRY sentinel{};
    VOLUME_TAB_ENTRY *list = &sentinel;
    // A missing file counts as success and leaves the output as it was, so a caller has to set its
    // pointer to null beforehand to see an empty list.
    EXPECT_EQ(vlibc::volume::TableEnumFile((dir / "none").c_str(), &list, nullptr), 0);
    EXPECT_EQ(list, &sentinel);
    EXPECT_EQ(vlibc::volume::TableEnumFile(table.c_str(), nullptr, nullptr), -1);
}

} // namespace
