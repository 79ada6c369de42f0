#ifndef MIXCHECK_DOS_FRONT_H
#define MIXCHECK_DOS_FRONT_H

// MIXCHECK.EXE's front end: what main.cpp and fix.cpp share.

#include <stddef.h>
#include <stdint.h>

#include "mixcheck/core/arena.h"
#include "mixcheck/core/record.h"
#include "mixcheck/core/report.h"

// A name from the command tail (126 characters at most) with a name found
// for a wildcard in place of its last part.
const int PATH_SIZE = 144;

// The file read, one byte more than the core takes; the mended text of a
// --fix is copied back here to be written and checked.
const int FILE_BYTES_SIZE = MAX_FILE_SIZE + 1;
extern unsigned char file_bytes[FILE_BYTES_SIZE];

// The far area past the stack (dos/exe/mixcheck.ld's FAR_SIZE): the core's
// records (arena.cpp), the list of files to do, the mended text of a
// --fix, the .BAK names a --fix filled.
const uint16_t FAR_ARENA_OFFSET = 0;
const uint16_t FAR_LIST_OFFSET = FAR_ARENA_OFFSET + ARENA_SIZE;
const uint16_t FAR_LIST_SIZE = 2048;
const uint16_t FAR_FIXED_OFFSET = FAR_LIST_OFFSET + FAR_LIST_SIZE;
const uint16_t FAR_BACKUPS_OFFSET = FAR_FIXED_OFFSET + FILE_BYTES_SIZE;
const uint16_t FAR_BACKUPS_SIZE = 2048;
const uint16_t FAR_END = FAR_BACKUPS_OFFSET + FAR_BACKUPS_SIZE;
uint16_t far_segment(void);

// Names kept in the far area, each with its NUL, one after another.
struct far_list {
    uint16_t base;
    uint16_t size;
    uint16_t used;
};
// prefix (prefix_length bytes) and name as one name; false when it does
// not fit.
bool far_list_add(far_list *list, const char *prefix, size_t prefix_length, const char *name);
// The name at *at into path, *at moved past it; false past the last one.
bool far_list_next(const far_list *list, uint16_t *at, char path[PATH_SIZE]);

extern far_list file_list;
bool is_stdin(const char *path);
size_t folder_length(const char *name);
// The file read into file_bytes, or its problem told: its status then,
// else EXIT_CLEAN.
int load(const char *path, long *size, bool quiet);
// The same for the file that MIXLOAD path opens, whose name then replaces
// path's; not_checked: whether a file not read gets its "not checked" line
// (unless quiet).
int load_named(char path[PATH_SIZE], long *size, bool quiet, bool not_checked);
const char *dos_error_text(uint16_t code);

// fix.cpp: --fix over the list of files.
int fix_files(const options *opt);
// Puts back INT 23h and 24h if fix.cpp has hooked them.
void restore_break_handlers(void);

#endif
