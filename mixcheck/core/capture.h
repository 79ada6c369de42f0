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

// One route over the file on its simulated card, then the entries it left
// unread.
void run_route(route_run *run, const mix_bytes *file, route_kind route);

const int MAX_SCAN_ENTRIES = 16;

// The file read through as the routes read it, with no route: the header
// entry, then entries to the end of the file.
struct file_scan {
    read_info header;
    read_info entries[MAX_SCAN_ENTRIES];
    int entry_count;                    // all of them, kept or not
    uint8_t comment_starts[MAX_FILE_SIZE / 8];  // words that begin with ';' or '#'
};

void scan_file(file_scan *scan, const mix_bytes *file);

// Offsets are unsigned: a signed one would make / 8 and % 8 a division.
inline bool bit_set(const uint8_t *map, unsigned long offset)
{
    return map && (map[offset / 8] >> (offset % 8)) & 1;
}

inline void set_bit(uint8_t *map, unsigned long offset)
{
    map[offset / 8] = (uint8_t)(map[offset / 8] | 1 << (offset % 8));
}

#endif
