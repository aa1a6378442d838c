/* The string list: one heap block holding a 32-byte header, the entry pointers (growing upward
 * from the header) and the strings themselves (packed downward from the end of the block). */
#ifndef VLIBC_LIST_H
#define VLIBC_LIST_H

#include <vlibc/cdefs.h>

#include <stdint.h>

VLIBC_BEGIN_DECLS

/* Kinds of list. */
#define LIST_UNSORTED 0
#define LIST_SORTED 0x1
#define LIST_CASE_SORTED 0x10

/* Flag of VLIBCSzListOr: build the union in a new list, leave the destination untouched. */
#define LIST_OR_NEW 0x1000

/* The smallest block a list is given. */
#define LIST_MIN_SIZE 512

typedef struct _tag_VLIBSZLIST {
    int32_t size;      /* bytes of the whole block, header included */
    int32_t count;     /* number of entries */
    int32_t free;      /* bytes unused between the entry array and stringStart */
    int32_t kind;      /* LIST_UNSORTED, LIST_SORTED or LIST_CASE_SORTED */
    char *stringStart; /* lowest byte in use by the string area */
    char *gapFiller;   /* the last byte of the block, always 0: the shared empty string */
    char *entries[];   /* count pointers into the block; gapFiller marks a skipped slot */
} VLIBSZLIST, *PVLIBSZLIST;

/* New list of max(size, 512) bytes, or null (ERR_OUT_OF_MEMORY). */
VLIBSZLIST *VLIBCSzListAlloc(int size);
void VLIBCSzListFree(VLIBSZLIST *list);

/* Insert s at index (sorted lists: at its sorted place; beyond the end: the skipped slots become
 * gap fillers). *pList is updated when the list grows. Returns the index used, or -1. */
int VLIBCSzListInsert(VLIBSZLIST **pList, int index, const char *s);
int VLIBCSzListPush(VLIBSZLIST **pList, const char *s);
int VLIBCSzListInsertFirst(VLIBSZLIST **pList, const char *s);

/* The entry's string (inside the block), or null (ERR_BAD_PARAMETERS). */
const char *VLIBCSzListGet(const VLIBSZLIST *list, int index);

/* Index of the first entry equal to s (byte for byte / ignoring case), or -1. */
int VLIBCSzListFind(const VLIBSZLIST *list, const char *s);
int VLIBCSzListCaseFind(const VLIBSZLIST *list, const char *s);

/* Removes an entry and returns its string, which stays inside the block; or null. */
const char *VLIBCSzListRemove(VLIBSZLIST *list, int index);
const char *VLIBCSzListRemoveFirst(VLIBSZLIST *list);
const char *VLIBCSzListRemoveLast(VLIBSZLIST *list);
void VLIBCSzListRemoveAll(VLIBSZLIST *list);

/* A list of twice the size with the same entries; frees the old block. Null on failure (the old
 * list is then untouched). */
VLIBSZLIST *VLIBCSzListExpand(VLIBSZLIST *list);

/* Sets the kind; an unsorted list is compacted and sorted when kind has bit 0x1 or 0x10. */
void VLIBCSzListSort(VLIBSZLIST *list, int kind);

/* Joins the entries with separator into buffer. Returns the length, or -1 (ERR_LIST_TOO_LONG
 * when it does not fit). */
int VLIBCSzListDump2Str(const VLIBSZLIST *list, const char *separator, char *buffer,
                        int bufferSize);

/* Adds every string of source not yet in the destination. Returns the list holding the union
 * (the destination, or a new list with LIST_OR_NEW), or null. */
VLIBSZLIST *VLIBCSzListOr(VLIBSZLIST **pDestination, const VLIBSZLIST *source, int flags);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <memory>
namespace vlibc {
// The one owner of a list for C++ callers.
struct SzListFree {
    void operator()(VLIBSZLIST *list) const { VLIBCSzListFree(list); }
};
using SzListPtr = std::unique_ptr<VLIBSZLIST, SzListFree>;
} // namespace vlibc
#endif

#endif
