// String-list operations driven by a byte stream, checked against a model after each step.
#include <vlibc/list.h>
#include <vlibc/str.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Model = std::vector<std::optional<std::string>>; // nullopt: a gap filler

// Reading past the end gives 0, so every operation can finish even when its arguments are missing.
struct Input {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool More() const { return pos < size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    std::string Text() {
        std::string s;
        // Up to 11 bytes are taken and zero bytes are dropped, so the text may be shorter than
        // asked: a length byte of 14 asks for 2 characters. The model must hold just what a C
        // string can carry.
        for (size_t n = Byte() % 12; n > 0 && More(); --n) {
            const char c = static_cast<char>(Byte());
            if (c != '\0') {
                s += c;
            }
        }
        return s;
    }
};

// Unlike assert, this also stops the run when NDEBUG is defined.
void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The layout rules, and the entries against the model.
// byteSorted: the list is known to be in byte order (a list only relabelled LIST_SORTED keeps
// its old order).
void CheckList(const VLIBSZLIST *l, const Model *model, bool byteSorted = false) {
    const char *base = reinterpret_cast<const char *>(l);
    const char *end = base + l->size;
    Check(l->size >= LIST_MIN_SIZE && l->count >= 0 && l->free >= 0);
    // The last byte of the block is the shared empty string that gap entries point to. Gaps are
    // recognised by this address, so a stored "" remains a real entry.
    Check(l->gapFiller == end - 1 && *l->gapFiller == '\0');
    // The block begins with 32 bytes of header and 8 bytes per entry pointer, and free is the room
    // between them and the strings. With 3 entries the pointers end at offset 56; strings starting
    // at 100 leave 44 free.
    Check(l->free == l->stringStart - (base + 32 + 8 * static_cast<ptrdiff_t>(l->count)));
    Check(l->stringStart <= end);
    for (int i = 0; i < l->count; ++i) {
        const char *e = l->entries[i];
        if (e != l->gapFiller) {
            Check(e >= l->stringStart && e < end);
            // The terminator has to lie inside the block as well.
            Check(e + std::strlen(e) < end);
        }
        if (model != nullptr) {
            const auto &m = (*model)[static_cast<size_t>(i)];
            // A gap and an empty string have the same text, so they are told apart first and
            // compared as text afterwards.
            Check(m.has_value() == (e != l->gapFiller));
            Check(std::strcmp(e, m ? m->c_str() : "") == 0);
        }
    }
    if (model != nullptr) {
        Check(static_cast<size_t>(l->count) == model->size());
    }
    if (byteSorted) {
        for (int i = 1; i < l->count; ++i) {
            // Equal neighbours are allowed, since duplicates may be present.
            Check(std::strcmp(l->entries[i - 1], l->entries[i]) <= 0);
        }
    }
}

// Used where the model cannot predict the positions, such as after a sort. It copies the text, so
// the result stays valid when the list's block moves or is freed.
Model Read(const VLIBSZLIST *l) {
    Model m;
    for (int i = 0; i < l->count; ++i) {
        if (l->entries[i] == l->gapFiller) {
            m.emplace_back();
        } else {
            m.emplace_back(l->entries[i]);
        }
    }
    return m;
}

// Drops gaps and order but keeps duplicates, so two models can be compared by content: "b", gap,
// "a" becomes "a", "b".
std::vector<std::string> Live(const Model &m) {
    std::vector<std::string> v;
    for (const auto &e : m) {
        if (e) {
            v.push_back(*e);
        }
    }
    std::sort(v.begin(), v.end());
    return v;
}

// A linear scan that ignores the list's kind, so it can judge the answers of the list's own
// searches. With folded set, a match that differs in case also counts.
bool Contains(const VLIBSZLIST *l, const std::string &s, bool folded) {
    for (int i = 0; i < l->count; ++i) {
        if (l->entries[i] == l->gapFiller) {
            continue;
        }
        if (s == l->entries[i] ||
            (folded && VLIBCUnicodeUTF8StrCaseCmp(s.c_str(), l->entries[i]) == 0)) {
            return true;
        }
    }
    return false;
}

// The fourth value is none of the three named kinds; VLIBCSzListSort must store it in the list
// like the others.
int Kind(uint8_t b) {
    static const int kinds[] = {LIST_UNSORTED, LIST_SORTED, LIST_CASE_SORTED, 0x11};
    return kinds[b % 4];
}

// Makes a second list for the merge step; the caller frees it. Indexes from 0 to 5 may lie past
// the end and leave gaps, and the sort may move entries, so the model is read back from the
// finished list.
VLIBSZLIST *Build(Input &in, Model &model) {
    VLIBSZLIST *l = VLIBCSzListAlloc(in.Byte() * 8);
    for (int n = in.Byte() % 8; n > 0; --n) {
        const int index = in.Byte() % 6;
        const std::string s = in.Text();
        Check(VLIBCSzListInsert(&l, index, s.c_str()) >= 0);
    }
    VLIBCSzListSort(l, Kind(in.Byte()));
    model = Read(l);
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    Model model;
    bool ordered = false; // the entries are in the order of the list's sorted kind
    VLIBSZLIST *list = VLIBCSzListAlloc(0);
    Check(list != nullptr);
    int steps = 0;
    // At most 199 steps are run, which bounds the time spent on one long input.
    while (in.More() && ++steps < 200) {
        // Taken from the label before the operation; whether the entries really are in order is
        // tracked separately in ordered.
        const bool sorted = list->kind == LIST_SORTED || list->kind == LIST_CASE_SORTED;
        switch (in.Byte() % 12) {
        case 0: {
            VLIBCSzListFree(list);
            list = VLIBCSzListAlloc(in.Byte() * 16);
            Check(list != nullptr);
            model.clear();
            ordered = false;
            break;
        }
        case 1:
        case 2: {
            // Every step walks the whole list, so its growth by insertion is capped to keep steps
            // quick.
            if (list->count > 3000) {
                break;
            }
            // Reaches up to four places past the end: with 2 entries, byte 6 gives index 6, so
            // entries 2 to 5 become gaps and the count becomes 7.
            const int index = in.Byte() % (list->count + 5);
            const std::string s = in.Text();
            const int r = VLIBCSzListInsert(&list, index, s.c_str());
            Check(r >= 0);
            // A sorted list chooses the position itself, so the index cannot be predicted. The
            // content must grow by exactly s, and r must point at that text.
            if (sorted) {
                Model expected = model;
                expected.emplace_back(s);
                Check(Live(Read(list)) == Live(expected));
                Check(list->entries[r] != list->gapFiller && s == list->entries[r]);
                model = Read(list);
            } else {
                Check(r == index);
                if (index < static_cast<int>(model.size())) {
                    model.insert(model.begin() + index, s);
                } else {
                    // The resize adds empty optionals, which are the gaps between the old end and
                    // the new entry.
                    model.resize(static_cast<size_t>(index));
                    model.emplace_back(s);
                }
            }
            break;
        }
        case 3: {
            const std::string s = in.Text();
            const int r = VLIBCSzListPush(&list, s.c_str());
            Check(r >= 0);
            if (!sorted) {
                model.emplace_back(s);
            } else {
                // The position in a sorted list is the list's choice, so the model takes over the
                // result.
                model = Read(list);
            }
            break;
        }
        case 4: {
            // The two highest indexes, count and count + 1, lie past the end and must give null
            // without changing the list.
            const int index = in.Byte() % (list->count + 2);
            const char *r = VLIBCSzListRemove(list, index);
            Check((r != nullptr) == (index < static_cast<int>(model.size())));
            if (r != nullptr) {
                model.erase(model.begin() + index);
            }
            break;
        }
        case 5: {
            const int kind = Kind(in.Byte());
            const int before = list->kind;
            VLIBCSzListSort(list, kind);
            Check(list->kind == kind);
            // Entries are really sorted only when the list was unsorted before. Any other change
            // of kind is a new label on the old order, so ordered is lost; the same kind again
            // keeps it.
            if (before == LIST_UNSORTED) {
                ordered = kind == LIST_SORTED || kind == LIST_CASE_SORTED;
            } else if (kind != before) {
                ordered = false;
            }
            // A real sort keeps every string but discards the gaps: gap, "b", "a" must end as "a",
            // "b" with no filler left.
            if (before == LIST_UNSORTED && (kind & (LIST_SORTED | LIST_CASE_SORTED))) {
                Check(Live(Read(list)) == Live(model));
                for (int i = 0; i < list->count; ++i) {
                    Check(list->entries[i] != list->gapFiller);
                }
                model = Read(list);
            }
            break;
        }
        case 6: {
            const std::string s = in.Text();
            // A list only relabelled LIST_SORTED keeps its old order (and gaps): its binary
            // search answers are not meaningful, so only known-sorted ones are checked.
            if (list->kind != LIST_CASE_SORTED && (list->kind != LIST_SORTED || ordered)) {
                // A hit must be the exact text, and a miss is confirmed by scanning the whole
                // list.
                const int r = VLIBCSzListFind(list, s.c_str());
                if (r >= 0) {
                    Check(list->entries[r] != list->gapFiller && s == list->entries[r]);
                } else {
                    Check(!Contains(list, s, false));
                }
            }
            // The folded search is tried on an unsorted list or on one known to be in folded
            // order; on a list sorted by bytes its binary search would have no basis. Only hits
            // are checked.
            if (list->kind != LIST_SORTED && (list->kind != LIST_CASE_SORTED || ordered)) {
                const int r = VLIBCSzListCaseFind(list, s.c_str());
                if (r >= 0) {
                    Check(list->entries[r] != list->gapFiller);
                    Check(VLIBCUnicodeUTF8StrCaseCmp(s.c_str(), list->entries[r]) == 0);
                }
            }
            break;
        }
        case 7: {
            const int bufferSize = in.Byte();
            // One extra byte past the size told to the dump acts as a guard: it must still be 'Q'
            // afterwards.
            std::vector<char> buffer(static_cast<size_t>(bufferSize) + 1, 'Q');
            const int r = VLIBCSzListDump2Str(list, ",", buffer.data(), bufferSize);
            // A gap counts as empty text between separators: "a", gap, "b" gives "a,,b". That is 4
            // characters, so a buffer of 5 succeeds with 4, and a buffer of 4 must give -1.
            std::string joined;
            for (size_t i = 0; i < model.size(); ++i) {
                joined += (i > 0 ? "," : "") + model[i].value_or("");
            }
            Check(buffer[static_cast<size_t>(bufferSize)] == 'Q');
            if (bufferSize > 0 && joined.size() < static_cast<size_t>(bufferSize)) {
                Check(r == static_cast<int>(joined.size()) && joined == buffer.data());
            } else {
                Check(r == -1);
            }
            break;
        }
        case 8: {
            const int flags = (in.Byte() & 1) ? LIST_OR_NEW : 0;
            Model sourceModel;
            // One time in four the list is merged with itself, so source and destination are the
            // same block.
            const bool self = in.Byte() % 4 == 0;
            VLIBSZLIST *source = self ? list : Build(in, sourceModel);
            if (self) {
                sourceModel = model;
            }
            // Read before the merge, because the merge may replace the list's block, and in the
            // self case source would then be stale.
            const bool folded = list->kind == LIST_CASE_SORTED || source->kind == LIST_CASE_SORTED;
            const Model before = model;
            VLIBSZLIST *r = VLIBCSzListOr(&list, source, flags);
            if (r != nullptr) {
                CheckList(r, nullptr);
                for (const auto &e : sourceModel) {
                    // Every string of both inputs must be found in the result; with a case-sorted
                    // list on either side, one that differs in case is enough.
                    Check(!e || Contains(r, *e, folded));
                }
                for (const auto &e : before) {
                    Check(!e || Contains(r, *e, folded));
                }
                // With LIST_OR_NEW the destination must be unchanged and the result is a separate
                // list, freed here. Without it, the result must be the destination itself.
                if (flags & LIST_OR_NEW) {
                    CheckList(list, &model);
                    VLIBCSzListFree(r);
                } else {
                    Check(r == list);
                    model = Read(list);
                }
            } else if (!(flags & LIST_OR_NEW)) {
                // A failed merge in place may already have added some strings, so the model takes
                // whatever the list now holds.
                model = Read(list);
            }
            // A source from Build must come through the merge unchanged and is freed here; in the
            // self case the list lives on.
            if (!self) {
                CheckList(source, &sourceModel);
                VLIBCSzListFree(source);
            }
            break;
        }
        case 9:
            VLIBCSzListRemoveAll(list);
            model.clear();
            // An empty list is in any order; the line after the switch clears this again when the
            // kind is not a sorted one.
            ordered = true;
            break;
        case 10: {
            if (list->size >= (1 << 20)) {
                break; // doubling on is only a question of memory
            }
            // The returned block replaces the old one, so list is set at once and the old pointer
            // is not used again.
            VLIBSZLIST *bigger = VLIBCSzListExpand(list);
            Check(bigger != nullptr);
            list = bigger;
            break;
        }
        case 11: {
            const bool first = in.Byte() & 1;
            const char *r = first ? VLIBCSzListRemoveFirst(list) : VLIBCSzListRemoveLast(list);
            // Null is the answer for an empty list and for nothing else; a gap at either end is
            // removed like any entry.
            Check((r != nullptr) == !model.empty());
            if (r != nullptr) {
                if (first) {
                    model.erase(model.begin());
                } else {
                    model.pop_back();
                }
            }
            break;
        }
        }
        ordered = ordered && (list->kind == LIST_SORTED || list->kind == LIST_CASE_SORTED);
        // Byte order is checked for LIST_SORTED alone, since a case-sorted list may rightly break
        // it, for example with "a" before "B".
        CheckList(list, &model, ordered && list->kind == LIST_SORTED);
    }
    VLIBCSzListFree(list);
    return 0;
}
