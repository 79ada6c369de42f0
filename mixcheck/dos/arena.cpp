// The core's records (core/arena.h) in the far area: the data segment has
// no room for them.

#include "dos/exe/far.h"
#include "mixcheck/core/arena.h"
#include "mixcheck/dos/front.h"

void arena_store(unsigned at, const void *from, unsigned length)
{
    far_put(far_segment(), (uint16_t)(FAR_ARENA_OFFSET + at), from, (uint16_t)length);
}

void arena_load(void *to, unsigned at, unsigned length)
{
    far_get(to, far_segment(), (uint16_t)(FAR_ARENA_OFFSET + at), (uint16_t)length);
}
