// The core's kept lines (core/arena.h) in the far area: the data segment
// has no room for them.

#include "dos/far.h"
#include "mixcheck/core/arena.h"
#include "mixcheck/core/report.h"
#include "mixcheck/dos/front.h"

void arena_store(int at, const char *text, int length)
{
    far_put(far_segment(), (uint16_t)(FAR_ARENA_OFFSET + at), text, (uint16_t)length);
}

// Through a small buffer: write_out takes near text.
void arena_write(int at, int length)
{
    static char piece[128];
    while (length > 0) {
        int n = length < (int)sizeof piece ? length : (int)sizeof piece;
        far_get(piece, far_segment(), (uint16_t)(FAR_ARENA_OFFSET + at), (uint16_t)n);
        write_out(piece, (size_t)n);
        at += n;
        length -= n;
    }
}
