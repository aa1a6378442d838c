/*
 * Checks a growable string list that lives in one memory block: a 32-byte header, then 8-byte
 * entry pointers growing upwards, with the string bytes packed down from the block's end. Calls
 * that may grow the list take the address of its pointer, because growth replaces the block and
 * leaves older entry addresses stale. Most tests build a list through the owning List helper, run
 * an operation, compare the contents as strings and then check the layout with ExpectSound. Gaps
 * in a list all point at the block's last byte, so several tests compare addresses to tell a gap
 * from a stored empty string.
 */
#include <vlibc/error.h>
#include <vlibc/list.h>

#include "support/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ListPtr = vlibc::SzListPtr;

// Holds a list through the pointer the growing operations update.
struct List {
    VLIBSZLIST *p;
    explicit List(int size = 0) : p(VLIBCSzListAlloc(size)) {}
    List(std::initializer_list<const char *> items, int kind = LIST_UNSORTED)
        : p(VLIBCSzListAlloc(0)) {
        for (const char *s : items) {
            VLIBCSzListPush(&p, s);
        }
        // The kind is applied after the pushes, so with LIST_UNSORTED the items keep the order
        // given. With no items the list is merely labelled, and later inserts follow that kind.
        VLIBCSzListSort(p, kind);
    }
    ~List() { VLIBCSzListFree(p); }
    // A copy would hold the same block, and both destructors would free it.
    List(const List &) = delete;
    List &operator=(const List &) = delete;
};

// One past the block's last byte. The cast makes the addition count bytes, and size covers the
// header too.
const char *End(const VLIBSZLIST *l) {
    return reinterpret_cast<const char *>(l) + l->size;
}

using vels::test::Entries;

// The layout rules every operation must keep.
void ExpectSound(const VLIBSZLIST *l) {
    const char *base = reinterpret_cast<const char *>(l);
    EXPECT_GE(l->size, 512);
    // The last byte is one NUL shared by every gap. An entry is a gap when its address equals this
    // one, not when its text is empty.
    EXPECT_EQ(l->gapFiller, End(l) - 1);
    EXPECT_EQ(*l->gapFiller, '\0');
    // What is free lies between the pointer array and the lowest string. A new 512-byte list has
    // 480 free; storing "a" takes an 8-byte slot and 2 bytes of text, leaving 470.
    EXPECT_EQ(l->free, l->stringStart - (base + 32 + ptrdiff_t{8} * l->count));
    for (int i = 0; i < l->count; ++i) {
        const char *e = l->entries[i];
        // A gap refers to the shared byte, not to a stored string, so the string area's bounds
        // don't apply to it.
        if (e == l->gapFiller) {
            continue;
        }
        EXPECT_GE(e, l->stringStart) << i;
        // This address is the string's terminator, so the strict comparison keeps the NUL inside
        // the block as well.
        EXPECT_LT(e + std::strlen(e), End(l)) << i;
    }
}

// Resets the recorded error, so that a code left by an earlier call cannot satisfy a later
// VLIBCErrGet check.
void ClearError() {
    VLIBCErrSet(0, nullptr, 0);
}

} // namespace

TEST(VLIBCSzListAlloc, AllocGivesAtLeast512Bytes) {
    for (int size : {-5, 0, 100, 512, 1000}) {
        ListPtr l(VLIBCSzListAlloc(size));
        ASSERT_NE(l, nullptr);
        // Requests below 512, negative ones included, are raised to 512, while 1000 stays 1000 and
        // is not rounded up to a power of two.
        const int expected = std::max(size, 512);
        EXPECT_EQ(l->size, expected);
        // The gap filler's byte still counts as free here: 512 - 32 = 480, not 479.
        EXPECT_EQ(l->free, expected - 32);
        EXPECT_EQ(l->count, 0);
        EXPECT_EQ(l->kind, LIST_UNSORTED);
        EXPECT_EQ(l->stringStart, End(l.get()));
        ExpectSound(l.get());
    }
    VLIBCSzListFree(nullptr);
}

TEST(VLIBCSzListPush, PushGrowsByDoublingAndKeepsEntries) {
    List l;
    std::vector<std::string> pushed;
    const VLIBSZLIST *first = l.p;
    const std::string s(40, 'x');
    // A changed address shows that the block was replaced. Each push costs 42 bytes of text plus
    // an 8-byte slot, so nine fit into the 480 free bytes and the tenth causes the growth.
    while (l.p == first) {
        pushed.push_back(s + std::to_string(pushed.size()));
        ASSERT_EQ(VLIBCSzListPush(&l.p, pushed.back().c_str()),
                  static_cast<int>(pushed.size()) - 1);
    }
    EXPECT_EQ(l.p->size, 1024);
    EXPECT_EQ(Entries(l.p), pushed);
    ExpectSound(l.p);
}

TEST(VLIBCSzListInsert, InsertBeyondEndFillsGaps) {
    List l;
    // Index 3 in an empty list creates slots 0 to 2 as gaps and puts "x" after them.
    ASSERT_EQ(VLIBCSzListInsert(&l.p, 3, "x"), 3);
    EXPECT_EQ(l.p->count, 4);
    EXPECT_EQ(Entries(l.p), (std::vector<std::string>{"", "", "", "x"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l.p->entries[i], l.p->gapFiller);
    }
    // A gap reads as "" but is no match for a search for "".
    EXPECT_EQ(VLIBCSzListFind(l.p, ""), -1);
    EXPECT_EQ(VLIBCSzListCaseFind(l.p, ""), -1);
    EXPECT_EQ(VLIBCSzListFind(l.p, "x"), 3);
    ExpectSound(l.p);
    // Gap fillers survive growth and are joined as empty strings.
    while (l.p->size == 512) {
        // Each push takes 28 + 8 = 36 bytes. Of the 446 left after three gaps and "x", twelve
        // pushes use 432, so the thirteenth grows the block.
        VLIBCSzListPush(&l.p, "filler-filler-filler-filler");
    }
    // The new block ends at another address, so growth has to point the gaps at the new last byte.
    EXPECT_EQ(l.p->entries[1], l.p->gapFiller);
    char buf[16];
    VLIBCSzListRemoveAll(l.p);
    VLIBCSzListInsert(&l.p, 2, "y");
    // The result is the text length without the NUL; the two gaps contribute only their
    // separators.
    EXPECT_EQ(VLIBCSzListDump2Str(l.p, ",", buf, sizeof buf), 3);
    EXPECT_STREQ(buf, ",,y");
}

TEST(VLIBCSzListInsert, InsertInMiddleShifts) {
    List l{"a", "c"};
    EXPECT_EQ(VLIBCSzListInsert(&l.p, 1, "b"), 1);
    EXPECT_EQ(VLIBCSzListInsertFirst(&l.p, "0"), 0);
    EXPECT_EQ(Entries(l.p), (std::vector<std::string>{"0", "a", "b", "c"}));
    ExpectSound(l.p);
}

TEST(VLIBCSzListInsert, SortedInsertIgnoresIndex) {
    List bytes({}, LIST_SORTED);
    for (const char *s : {"b", "a", "B", "c"}) {
        // Index 0 is passed each time, yet byte order decides the place: "B" (0x42) comes before
        // "a" (0x61).
        VLIBCSzListInsert(&bytes.p, 0, s);
    }
    EXPECT_EQ(Entries(bytes.p), (std::vector<std::string>{"B", "a", "b", "c"}));
    // An equal string goes before the one already there.
    const char *old = VLIBCSzListGet(bytes.p, 2);
    EXPECT_EQ(VLIBCSzListInsert(&bytes.p, 9, "b"), 2);
    // The entries are compared by address, since their texts are equal. The older string moves
    // from slot 2 to 3 by its pointer alone; its bytes stay put.
    EXPECT_NE(VLIBCSzListGet(bytes.p, 2), old);
    EXPECT_EQ(VLIBCSzListGet(bytes.p, 3), old);

    List folded({}, LIST_CASE_SORTED);
    for (const char *s : {"b", "C", "a", "B"}) {
        VLIBCSzListPush(&folded.p, s);
    }
    // Only the ends are checked: the two in the middle differ just in case, and their order is
    // left open here.
    const auto got = Entries(folded.p);
    EXPECT_EQ(got[0], "a");
    EXPECT_EQ(got[3], "C");
    EXPECT_GE(VLIBCSzListCaseFind(folded.p, "A"), 0);
    EXPECT_EQ(VLIBCSzListCaseFind(folded.p, "d"), -1);
    ExpectSound(folded.p);
}

TEST(VLIBCSzListInsert, BadArguments) {
    List sorted({"a"}, LIST_SORTED);
    List folded({"a"}, LIST_CASE_SORTED);
    List empty;
    VLIBSZLIST *none = nullptr;
    // The calls run in order while this array is initialised, and they share the lists. The
    // refused inserts must leave the empty list empty, because the removal rows further down
    // depend on it.
    struct Case {
        const char *what;
        bool failed;
    } cases[] = {
        {"find in case-sorted", VLIBCSzListFind(folded.p, "a") == -1},
        {"case-find in sorted", VLIBCSzListCaseFind(sorted.p, "a") == -1},
        {"find null", VLIBCSzListFind(nullptr, "a") == -1},
        {"insert negative index", VLIBCSzListInsert(&empty.p, -1, "a") == -1},
        {"insert null string", VLIBCSzListInsert(&empty.p, 0, nullptr) == -1},
        {"push null list", VLIBCSzListPush(&none, "a") == -1},
        {"get past end", VLIBCSzListGet(sorted.p, 1) == nullptr},
        {"get negative", VLIBCSzListGet(sorted.p, -1) == nullptr},
        {"remove from empty", VLIBCSzListRemove(empty.p, 0) == nullptr},
        {"remove-first of null", VLIBCSzListRemoveFirst(nullptr) == nullptr},
        {"remove-last of empty", VLIBCSzListRemoveLast(empty.p) == nullptr},
        {"union of different sorted kinds", VLIBCSzListOr(&sorted.p, folded.p, 0) == nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(c.failed) << c.what;
    }
    // The table's calls may have left an error code, so it is cleared before checking the one that
    // this removal sets.
    ClearError();
    EXPECT_EQ(VLIBCSzListRemove(empty.p, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCSzListRemove, RemoveReclaimsOnlyTheSlot) {
    List l{"a", "bb", "c"};
    const int before = l.p->free;
    EXPECT_STREQ(VLIBCSzListRemove(l.p, 1), "bb");
    // Only the 8-byte slot comes back. The 3 bytes of "bb" stay in the block, which is why the
    // returned pointer can still be read.
    EXPECT_EQ(l.p->free, before + 8);
    EXPECT_STREQ(VLIBCSzListRemoveLast(l.p), "c");
    EXPECT_STREQ(VLIBCSzListRemoveFirst(l.p), "a");
    EXPECT_EQ(l.p->count, 0);
    ExpectSound(l.p);

    List k{"x", "y"};
    VLIBCSzListSort(k.p, LIST_SORTED);
    VLIBCSzListRemoveAll(k.p);
    EXPECT_EQ(k.p->count, 0);
    // Unlike single removals, clearing the list also gives back the string area, leaving only the
    // header in use. The kind is kept.
    EXPECT_EQ(k.p->free, k.p->size - 32);
    EXPECT_EQ(k.p->kind, LIST_SORTED);
    ExpectSound(k.p);
}

TEST(VLIBCSzListExpand, ExpandDropsRemovedStrings) {
    List l;
    VLIBCSzListPush(&l.p, std::string(100, 'r').c_str());
    VLIBCSzListPush(&l.p, "kept");
    // The list has two entries, so index 3 leaves a gap at 2. After the removal below it holds
    // "kept", a gap and "z".
    VLIBCSzListInsert(&l.p, 3, "z");
    VLIBCSzListRemove(l.p, 0);
    VLIBSZLIST *bigger = VLIBCSzListExpand(l.p);
    ASSERT_NE(bigger, nullptr);
    // The result takes the old block's place, so it must be stored before the List destructor
    // frees p.
    l.p = bigger;
    EXPECT_EQ(l.p->size, 1024);
    EXPECT_EQ(Entries(l.p), (std::vector<std::string>{"kept", "", "z"}));
    EXPECT_EQ(l.p->entries[1], l.p->gapFiller);
    // Three slots, "kept" with its NUL (5) and "z" (2) are in use, leaving 961. The removed
    // string's 101 bytes were not copied, and the gap costs no more than its slot.
    EXPECT_EQ(l.p->free, 1024 - 32 - 3 * 8 - 5 - 2);
    ExpectSound(l.p);
}

TEST(VLIBCSzListDump2Str, Dump2Str) {
    // The size includes the NUL: "a, bc" has 5 characters and needs 6. When the text does not fit,
    // the buffer keeps the whole entries that did, so size 5 leaves "a" and no partial separator.
    struct Case {
        std::vector<const char *> items;
        const char *sep;
        int size;
        int result;
        const char *text;
    } cases[] = {
        {{"a", "bc"}, ", ", 6, 5, "a, bc"}, {{"a", "bc"}, ", ", 5, -1, "a"},
        {{"a", "bc"}, "", 4, 3, "abc"},     {{}, ",", 1, 0, ""},
        {{"abc"}, ",", 3, -1, ""},
    };
    for (const auto &c : cases) {
        List l;
        for (const char *s : c.items) {
            VLIBCSzListPush(&l.p, s);
        }
        // One byte more than the size passed on, filled with a marker to show any write beyond the
        // limit.
        std::vector<char> buf(static_cast<size_t>(c.size) + 1, 'Q');
        ClearError();
        EXPECT_EQ(VLIBCSzListDump2Str(l.p, c.sep, buf.data(), c.size), c.result) << c.size;
        EXPECT_STREQ(buf.data(), c.text);
        EXPECT_EQ(buf[static_cast<size_t>(c.size)], 'Q'); // nothing past the given size
        if (c.result < 0) {
            EXPECT_EQ(VLIBCErrGet(), ERR_LIST_TOO_LONG);
        }
    }
    char b[4];
    EXPECT_EQ(VLIBCSzListDump2Str(nullptr, ",", b, 4), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCSzListSort, SortKinds) {
    List l;
    // Slot 0 becomes a gap, so the sort has one to drop: four entries become three.
    VLIBCSzListInsert(&l.p, 1, "b");
    VLIBCSzListPush(&l.p, "A");
    VLIBCSzListPush(&l.p, "a");
    VLIBCSzListSort(l.p, LIST_SORTED);
    EXPECT_EQ(Entries(l.p), (std::vector<std::string>{"A", "a", "b"})); // gap filler dropped
    ExpectSound(l.p);
    // A sorted list only changes its kind; re-sorting needs a pass through kind 0.
    VLIBCSzListSort(l.p, LIST_CASE_SORTED);
    EXPECT_EQ(l.p->kind, LIST_CASE_SORTED);
    EXPECT_EQ(Entries(l.p), (std::vector<std::string>{"A", "a", "b"}));
    // Back to unsorted, a push appends at the end, and the next sort really orders the entries
    // again.
    VLIBCSzListSort(l.p, LIST_UNSORTED);
    VLIBCSzListPush(&l.p, "B");
    VLIBCSzListSort(l.p, LIST_CASE_SORTED);
    const auto got = Entries(l.p);
    EXPECT_TRUE((got[0] == "A" || got[0] == "a") && (got[2] == "B" || got[2] == "b"));
    VLIBCSzListSort(nullptr, LIST_SORTED);
}

TEST(VLIBCSzListOr, Union) {
    using V = std::vector<std::string>;
    // With both lists unsorted, the missing source entries are appended. An unsorted destination
    // and a sorted source give the unmatched destination entries, then the source, or the source
    // first in a new list. A sorted destination and an unsorted source insert in place, but a new
    // list appends: {a, c} with {d, b, a} gives {a, c, d, b}. Two sorted lists are merged.
    struct Case {
        V dst;
        int dstKind;
        V src;
        int srcKind;
        int flags;
        V expected;
    } cases[] = {
        {{"b", "c"}, 0, {"a", "b"}, 0, 0, {"b", "c", "a"}},
        {{"b", "c"}, 0, {"a", "b"}, 0, LIST_OR_NEW, {"b", "c", "a"}},
        {{"c", "b", "x"}, 0, {"a", "b"}, LIST_SORTED, 0, {"c", "x", "a", "b"}},
        {{"c", "b", "x"}, 0, {"a", "b"}, LIST_SORTED, LIST_OR_NEW, {"a", "b", "c", "x"}},
        {{"a", "c"}, LIST_SORTED, {"d", "b", "a"}, 0, 0, {"a", "b", "c", "d"}},
        {{"a", "c"}, LIST_SORTED, {"d", "b", "a"}, 0, LIST_OR_NEW, {"a", "c", "d", "b"}},
        {{"a", "c", "e"}, LIST_SORTED, {"b", "c", "f"}, LIST_SORTED, 0, {"a", "b", "c", "e", "f"}},
        {{"a", "c", "e"},
         LIST_SORTED,
         {"b", "c", "f"},
         LIST_SORTED,
         LIST_OR_NEW,
         {"a", "b", "c", "e", "f"}},
        {{"a", "C"}, LIST_CASE_SORTED, {"B", "c"}, LIST_CASE_SORTED, 0, {"a", "B", "C"}},
        // Destination entries after the last source entry stay in the new list.
        {{"a", "z"}, LIST_SORTED, {"b"}, LIST_SORTED, LIST_OR_NEW, {"a", "b", "z"}},
        {{"a", "Z"}, LIST_CASE_SORTED, {"b"}, LIST_CASE_SORTED, LIST_OR_NEW, {"a", "b", "Z"}},
        {{}, 0, {"a", "a"}, 0, 0, {"a", "a"}},
    };
    int row = 0;
    for (const auto &c : cases) {
        ++row;
        List d;
        List s;
        for (const auto &x : c.dst) {
            VLIBCSzListPush(&d.p, x.c_str());
        }
        for (const auto &x : c.src) {
            VLIBCSzListPush(&s.p, x.c_str());
        }
        VLIBCSzListSort(d.p, c.dstKind);
        VLIBCSzListSort(s.p, c.srcKind);
        // Taken after the sort, which may itself reorder the destination.
        const V before = Entries(d.p);
        VLIBSZLIST *r = VLIBCSzListOr(&d.p, s.p, c.flags);
        ASSERT_NE(r, nullptr) << row;
        EXPECT_EQ(Entries(r), c.expected) << row;
        ExpectSound(r);
        // A new list leaves the destination untouched and belongs to the caller, who must free it.
        if (c.flags & LIST_OR_NEW) {
            EXPECT_NE(r, d.p);
            EXPECT_EQ(Entries(d.p), before) << row;
            VLIBCSzListFree(r);
        } else {
            // The union may have replaced the block, so the result is compared with the updated
            // d.p.
            EXPECT_EQ(r, d.p);
            EXPECT_EQ(r->kind, c.dstKind) << row;
        }
    }
}

TEST(VLIBCSzListOr, UnionGrowsDestinationAndSkipsGaps) {
    List d{"d"};
    List s;
    // Gives the source two gaps before "s"; neither may turn up in the union.
    VLIBCSzListInsert(&s.p, 2, "s");
    std::vector<std::string> expected{"d", "s"};
    for (int i = 0; i < 40; ++i) {
        expected.push_back("source-entry-" + std::to_string(i));
        VLIBCSzListPush(&s.p, expected.back().c_str());
    }
    VLIBCSzListInsert(&d.p, 3, "d3");
    // The destination's own gaps between "d" and "d3" disappear too, so "d3" directly follows "d"
    // and precedes the source entries.
    expected.insert(expected.begin() + 1, "d3");
    ASSERT_NE(VLIBCSzListOr(&d.p, s.p, 0), nullptr);
    // The 40 long entries need at least 23 bytes each, well over the 480 that an empty 512-byte
    // block offers.
    EXPECT_GT(d.p->size, 512);
    EXPECT_EQ(Entries(d.p), expected);
    ExpectSound(d.p);
}

// Mended: the first string stored in an empty string area landed on the gap filler's byte, so an
// empty string put first read as a gap filler (not found, dropped by sorting and unions).
TEST(VLIBCSzListPush, EmptyStringFirstStaysAnEntry) {
    struct Case {
        const char *how;
        // Each function builds its list by another route and hands it over to the ListPtr in the
        // loop.
        VLIBSZLIST *(*make)();
    } cases[] = {
        {"new list",
         [] {
             VLIBSZLIST *l = VLIBCSzListAlloc(0);
             VLIBCSzListPush(&l, "");
             return l;
         }},
        {"cleared list",
         [] {
             VLIBSZLIST *l = VLIBCSzListAlloc(0);
             VLIBCSzListPush(&l, "abc");
             // Clearing empties the string area, so the next string is again the first one stored.
             VLIBCSzListRemoveAll(l);
             VLIBCSzListPush(&l, "");
             return l;
         }},
        {"expanded list",
         [] {
             VLIBSZLIST *l = VLIBCSzListAlloc(0);
             VLIBCSzListPush(&l, "");
             // Expanding packs the strings into a fresh area, where the empty string is once more
             // the first.
             return VLIBCSzListExpand(l);
         }},
    };
    for (const auto &c : cases) {
        ListPtr l(c.make());
        ASSERT_NE(l, nullptr) << c.how;
        ASSERT_EQ(l->count, 1) << c.how;
        EXPECT_NE(l->entries[0], l->gapFiller) << c.how;
        EXPECT_EQ(VLIBCSzListFind(l.get(), ""), 0) << c.how;
        ExpectSound(l.get());
        VLIBCSzListSort(l.get(), LIST_SORTED);
        // Sorting an unsorted list drops gaps, so a count of 0 would mean the entry was taken for
        // one.
        EXPECT_EQ(l->count, 1) << c.how;
    }
}

// Mended: 8 x (index - count + 1) overflowed for huge indexes and the gap fill ran off the block.
TEST(VLIBCSzListInsert, HugeIndexIsRefused) {
    // With one entry present, 0x10000000 needs 8 x 0x10000000 = 2^31 bytes of slots, one more than
    // an int holds. For 0x0FFFFFFF the slots alone fit, at 2147483640, but adding the 32-byte
    // header passes INT_MAX.
    for (int index : {INT_MAX, 0x10000000, 0x0FFFFFFF}) {
        List l{"a"};
        ClearError();
        EXPECT_EQ(VLIBCSzListInsert(&l.p, index, "x"), -1) << index;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << index;
        EXPECT_EQ(Entries(l.p), std::vector<std::string>{"a"});
        ExpectSound(l.p);
    }
}

// Mended: a failed collation (text that is not UTF-8) counted as "less" both ways, so the sort had
// no consistent order. Now such strings follow the others in byte order, whatever the input order.
TEST(VLIBCSzListSort, CaseSortIsATotalOrder) {
    std::vector<std::string> items{"b", "C", "D\xff", "\xfe", "a", "A\xff", "e", "B"};
    const std::vector<std::string> expected{"a", "B", "b", "C", "e", "A\xff", "D\xff", "\xfe"};
    // std::next_permutation stops when it wraps round to the lowest order, so starting there
    // visits all 8! arrangements.
    std::sort(items.begin(), items.end());
    int permutations = 0;
    do {
        // Takes the 1st, 98th, 195th and so on, 416 orders in all, the already sorted one among
        // them.
        if (++permutations % 97 != 1) {
            continue; // a spread of the 40320 orders is enough
        }
        List l;
        for (const auto &s : items) {
            VLIBCSzListPush(&l.p, s.c_str());
        }
        VLIBCSzListSort(l.p, LIST_CASE_SORTED);
        ASSERT_EQ(Entries(l.p), expected);
    } while (std::next_permutation(items.begin(), items.end()));
}

// Mended: a union with itself read its source from the same block it was changing (and lost the
// sorted kind).
TEST(VLIBCSzListOr, UnionWithItself) {
    for (int kind : {LIST_UNSORTED, LIST_SORTED, LIST_CASE_SORTED}) {
        List l({"b", "a", "c"}, kind);
        const auto before = Entries(l.p);
        // Every entry is already present, so nothing is added and the block stays the same.
        ASSERT_EQ(VLIBCSzListOr(&l.p, l.p, 0), l.p) << kind;
        EXPECT_EQ(Entries(l.p), before) << kind;
        EXPECT_EQ(l.p->kind, kind);
        ListPtr copy(VLIBCSzListOr(&l.p, l.p, LIST_OR_NEW));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Entries(copy.get()), before) << kind;
    }
}

// A union that fails half-way (text the collator cannot take) keeps the destination sorted.
TEST(VLIBCSzListOr, FailedUnionKeepsTheKind) {
    // The bytes 0xff and 0xfe never occur in UTF-8, so the two "a" strings cannot be collated
    // against each other.
    List d({"b", "a\xff"}, LIST_CASE_SORTED);
    List s({"c", "a\xfe"}, LIST_CASE_SORTED);
    EXPECT_EQ(VLIBCSzListOr(&d.p, s.p, 0), nullptr);
    EXPECT_EQ(d.p->kind, LIST_CASE_SORTED);
    EXPECT_GE(VLIBCSzListCaseFind(d.p, "B"), 0);
}

// An entry of the list itself pushed again must survive the growth that frees the old block.
TEST(VLIBCSzListPush, PushOwnEntryWhileGrowing) {
    List l;
    const std::string big(200, 'e');
    VLIBCSzListPush(&l.p, big.c_str());
    VLIBCSzListPush(&l.p, "x");
    const VLIBSZLIST *before = l.p;
    // The copy fits: 209 bytes for the long string and 10 for "x" are in use, and another 209
    // makes 428 of 480. It does shift the slots, so the original is now entry 1.
    ASSERT_EQ(VLIBCSzListInsertFirst(&l.p, VLIBCSzListGet(l.p, 0)), 0);
    // Only 52 bytes are left for the 209 needed, so this push grows the list while its argument
    // points into the old block. The text must be carried over before that block goes.
    ASSERT_EQ(VLIBCSzListPush(&l.p, VLIBCSzListGet(l.p, 1)), 3);
    EXPECT_NE(l.p, before);
    EXPECT_EQ(Entries(l.p), (std::vector<std::string>{big, big, "x", big}));
    ExpectSound(l.p);
}

// A list relabelled sorted without being sorted (through another kind first) keeps its gap
// fillers; the merge of two sorted lists skips them like every other union does.
TEST(VLIBCSzListOr, SortedUnionSkipsGapFillers) {
    for (int flags : {0, LIST_OR_NEW}) {
        List gappy;
        VLIBCSzListPush(&gappy.p, "a");
        // The list is now "a", two gaps and "c".
        VLIBCSzListInsert(&gappy.p, 3, "c");
        VLIBCSzListSort(gappy.p, 0x20);        // unsorted to another kind: nothing moves
        VLIBCSzListSort(gappy.p, LIST_SORTED); // a relabel only
        ASSERT_EQ(gappy.p->count, 4);
        ASSERT_EQ(gappy.p->entries[1], gappy.p->gapFiller);

        List d({"b"}, LIST_SORTED);
        VLIBSZLIST *r = VLIBCSzListOr(&d.p, gappy.p, flags);
        ASSERT_NE(r, nullptr) << flags;
        EXPECT_EQ(Entries(r), (std::vector<std::string>{"a", "b", "c"})) << flags;
        ExpectSound(r);
        // Without LIST_OR_NEW the result is d's own block, which d frees itself.
        if (r != d.p) {
            VLIBCSzListFree(r);
        }
        // And as the destination of a new list.
        List s({"b"}, LIST_SORTED);
        ListPtr n(VLIBCSzListOr(&gappy.p, s.p, LIST_OR_NEW));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Entries(n.get()), (std::vector<std::string>{"a", "b", "c"}));
    }
}
