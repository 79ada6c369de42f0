// The records in an array: see arena.h.

#include <string.h>

#include "mixcheck/core/arena.h"
#include "mixcheck/core/far_text.h"

static char arena[ARENA_SIZE];

void arena_store(unsigned at, const void *from, unsigned length)
{
    memcpy(arena + at, from, length);
}

void arena_load(void *to, unsigned at, unsigned length)
{
    memcpy(to, arena + at, length);
}

// The far texts (far_text.h) are plain arrays here.
size_t far_text_line(const char *text, size_t at, char *line, size_t size)
{
    size_t n = 0;
    while (n + 1 < size && text[at + n]) {
        line[n] = text[at + n];
        if (line[n++] == '\n')
            break;
    }
    line[n] = '\0';
    return n;
}
