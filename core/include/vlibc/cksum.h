/* Checksums as the appliance's "/usr/bin/cksum -o 3" prints them, the check of a directory
 * against its "checksum.vels", and the sampled checksum of a large payload.
 *
 * CRC: the 32-bit CRC of zlib and Ethernet (reflected polynomial 0xEDB88320, initial value all
 * ones, final complement). The file size is not mixed into it. "cksum -o 3" prints
 * "%u %lld %s\n": CRC in decimal, size in bytes, file name.
 *
 * "checksum.vels": one line per file, "<crc> <size> <name>", optionally followed by the two
 * numbers of the sampled checksum ("<crc> <size> <name> <sample sum> <sample count>", the form the
 * updater writes next to the root-file-system payload). Names are plain file names of the listed
 * directory: no blanks, no '/'. Blank lines are ignored; any other line that does not have this
 * form makes the whole list unusable.
 *
 * Sampled checksum: the file is cut into blocks of VLIBC_CKSUM_SAMPLE_BLOCK bytes (the last one
 * may be short). A file of at most VLIBC_CKSUM_SAMPLE_MAX blocks has every block sampled; a longer
 * one has VLIBC_CKSUM_SAMPLE_MAX blocks sampled at evenly spaced indices, always including the
 * first and the last. Each sampled block gets its own CRC. The results: first = the CRC of block
 * 0 (the archive's header), second = the count of sampled blocks, third = the sum of the CRCs of
 * the other sampled blocks. first + third is the sample sum written into "checksum.vels". */
#ifndef VLIBC_CKSUM_H
#define VLIBC_CKSUM_H

#include <stddef.h>
#include <stdint.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define VLIBC_CKSUM_FILE_NAME "checksum.vels"
#define VLIBC_CKSUM_SAMPLE_BLOCK 4096
#define VLIBC_CKSUM_SAMPLE_MAX 64
/* Longest file name in a "checksum.vels" line, without the terminating NUL. */
#define VLIBC_CKSUM_NAME_MAX 255

/* One line of "checksum.vels". hasSample is 1 when the two sample numbers follow the name. */
typedef struct {
    uint32_t crc;
    long long size;
    char name[VLIBC_CKSUM_NAME_MAX + 1];
    int hasSample;
    long sampleSum;
    long sampleCount;
} VLIBC_CKSUM_ENTRY;

/* Continues a CRC over length more bytes: start with crc = 0, pass each result back in. */
uint32_t VLIBCCksumCrc32(uint32_t crc, const void *data, size_t length);

/* CRC and size of a whole file (what "cksum -o 3" prints for it): 0, or -1 with the error set. */
int VLIBCCksumFile(const char *path, uint32_t *crc, long long *size);

/* Parses one line (a trailing line feed or carriage return is allowed):
 * 1 = an entry was filled, 0 = blank line, -1 = malformed (ERR_BAD_FORMAT). */
int VLIBCCksumParseLine(const char *line, VLIBC_CKSUM_ENTRY *entry);

/* The three values of the sampled checksum of a file (see above): 0, or -1 with the error set. */
int VLIBCCksumSample(const char *path, long *first, long *second, long *third);

/* Checks every file listed in directory/"checksum.vels" against its line: regular file, size and
 * CRC, and the sample numbers when the line has them. Files that are not listed are ignored. A
 * missing, unreadable, malformed or empty list fails. 0 when every listed file matches, else -1
 * with the error set (ERR_BAD_FORMAT for a mismatch); each mismatch is logged. */
int VLIBCCksumCheckDir(const char *directory);

VLIBC_END_DECLS

#endif
