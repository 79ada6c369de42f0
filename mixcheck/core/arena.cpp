// The records in an array: see arena.h.

#include <string.h>

#include "mixcheck/core/arena.h"

static char arena[ARENA_SIZE];

void arena_store(unsigned at, const void *from, unsigned length)
{
    memcpy(arena + at, from, length);
}

void arena_load(void *to, unsigned at, unsigned length)
{
    memcpy(to, arena + at, length);
}
