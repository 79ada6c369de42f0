// The core's records (core/arena.h) in the far area: the data segment has
// no room for them. And the far texts (core/far_text.h), in the file's
// segment between the code and the data (dos/mixcheck.ld).

#include "dos/exe/far.h"
#include "mixcheck/core/arena.h"
#include "mixcheck/core/far_text.h"
#include "mixcheck/dos/front.h"

void arena_store(unsigned at, const void *from, unsigned length)
{
    far_put(far_segment(), (uint16_t)(FAR_ARENA_OFFSET + at), from, (uint16_t)length);
}

void arena_load(void *to, unsigned at, unsigned length)
{
    far_get(to, far_segment(), (uint16_t)(FAR_ARENA_OFFSET + at), (uint16_t)length);
}

extern char __fartext_paragraph[];

size_t far_text_line(const char *text, size_t at, char *line, size_t size)
{
    uint16_t segment = (uint16_t)(code_segment() + (uint16_t)(uintptr_t)__fartext_paragraph);
    uint16_t from = (uint16_t)((uintptr_t)text + at);
    size_t n = 0;
    while (n + 1 < size) {
        far_get(&line[n], segment, (uint16_t)(from + n), 1);
        if (!line[n] || line[n++] == '\n')
            break;
    }
    line[n] = '\0';
    return n;
}
