// The kept lines' text in an array: see arena.h.

#include <string.h>

#include "mixcheck/core/arena.h"
#include "mixcheck/core/report.h"

static char arena[ARENA_SIZE];

void arena_store(int at, const char *text, int length)
{
    memcpy(arena + at, text, (size_t)length);
}

void arena_write(int at, int length)
{
    write_out(arena + at, (size_t)length);
}
