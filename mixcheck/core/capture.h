#ifndef MIXCHECK_CORE_CAPTURE_H
#define MIXCHECK_CORE_CAPTURE_H

// Runs the program's own reader and routes over a mix file's bytes, held
// in memory, and records what they do.

#include <stdint.h>

#include "mixcheck/core/record.h"

// A mix file's bytes as the reader is to see them. A byte whose bit is set
// in dropped (one bit a byte, or no map at all) reads as a blank: --fix
// drops comments and a byte-order mark so.
struct mix_bytes {
    const unsigned char *bytes;
    long size;
    const uint8_t *dropped;
};

const int MAX_SCAN_ENTRIES = 16;
// Where the scan's first entries begin: as far as a route's reads (14
// entries at most) and the MAX_UNREAD it keeps go, and one more.
const int MAX_SCAN_STARTS = MAX_RECORDS - 2 + MAX_UNREAD + 1;

// The file read through as the routes read it, with no route: the header
// entry, then entries to the end of the file.
struct file_scan {
    read_info header;
    read_info entries[MAX_SCAN_ENTRIES];
    int entry_count;                    // all of them, kept or not
    uint16_t entry_starts[MAX_SCAN_STARTS];     // the first ones' offsets
    uint8_t comment_starts[MAX_FILE_SIZE / 8];  // words that begin with ';' or '#'
};

void scan_file(file_scan *scan, const mix_bytes *file);

// One route over the file on its simulated card, then the entries it left
// unread. Given the same file's scan, the count of those past the first
// MAX_UNREAD is the scan's, when the reader is where one of the scan's
// entries began: the reader reads on from a place alike every time. On a
// 16 KB file that is thousands of entries not read twice more.
void run_route(route_run *run, const mix_bytes *file, route_kind route,
               const file_scan *scan = nullptr);

// Offsets are unsigned: a signed one would make / 8 and % 8 a division.
inline bool bit_set(const uint8_t *map, unsigned long offset)
{
    return map && (map[offset / 8] >> (offset % 8)) & 1;
}

inline void set_bit(uint8_t *map, unsigned long offset)
{
    map[offset / 8] = (uint8_t)(map[offset / 8] | 1 << (offset % 8));
}

// The first offset from from on, below size, whose bit is set in map, or
// size: eight at a time where a byte of the map is clear.
long next_bit_set(const uint8_t *map, long from, long size);

#endif
