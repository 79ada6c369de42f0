#ifndef MIXCHECK_DOS_FRONT_H
#define MIXCHECK_DOS_FRONT_H

// MIXCHECK.EXE's front end: what its main.cpp, files.cpp, safe_write.cpp
// and arena.cpp share.

#include <stddef.h>
#include <stdint.h>

#include "mixcheck/core/arena.h"
#include "mixcheck/core/system.h"

// A name as the far list keeps it.
const int PATH_SIZE = NAME_ROOM;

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

// files.cpp: the far area's segment; names kept in it, each with its NUL,
// one after another.
uint16_t far_segment(void);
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
// The folder part of a name, up to its last '\', '/' or ':'.
size_t folder_length(const char *name);

// safe_write.cpp: puts back INT 23h and 24h if --fix has hooked them.
void restore_break_handlers(void);

#endif
