#ifndef MIXLOAD_DOS_FAR_H
#define MIXLOAD_DOS_FAR_H

#include <stdint.h>

// Copies between the data segment and a far segment: REP MOVSB with ES
// (or DS) set to the far segment for the copy only, since the compiled
// code counts on DS = ES = SS. 16-bit SI, DI and CX.

static inline void far_put(uint16_t segment, uint16_t offset, const void *from, uint16_t count)
{
    asm volatile("push %%es\n\tmovw %%ax, %%es\n\trep movsb\n\tpop %%es"
                 : "+S"(from), "+D"(offset), "+c"(count)
                 : "a"(segment)
                 : "memory");
}

static inline void far_get(void *to, uint16_t segment, uint16_t offset, uint16_t count)
{
    asm volatile("push %%ds\n\tmovw %%ax, %%ds\n\trep movsb\n\tpop %%ds"
                 : "+S"(offset), "+D"(to), "+c"(count)
                 : "a"(segment)
                 : "memory");
}

// The segment register CS, for an interrupt vector to code of the program.
static inline uint16_t code_segment(void)
{
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The segment register DS.
static inline uint16_t data_segment(void)
{
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

#endif
