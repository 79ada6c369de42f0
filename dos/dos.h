#ifndef MIXLOAD_DOS_DOS_H
#define MIXLOAD_DOS_DOS_H

#include <stdint.h>

// INT 21h services. A .COM runs with DS = ES = SS = CS and a small-model
// .EXE with DS = ES = SS on its data segment, so every near pointer is
// already a DS offset. DOS reports failure with CF set and an error code
// in AX.

#define DOS_UNPAREN(...) __VA_ARGS__
#define DOS_CALL(name, reg, function, parameters, result, loads, inputs, clobbers) \
    static inline bool name parameters                                             \
    {                                                                              \
        uint16_t ax;                                                               \
        bool failed;                                                               \
        asm volatile(loads "mov $" #function ", %%" #reg "\n\tint $0x21"           \
                     : "=a"(ax), "=@ccc"(failed)                                   \
                     : DOS_UNPAREN inputs                                          \
                     : DOS_UNPAREN clobbers);                                      \
        *result = ax;                                                              \
        return !failed;                                                            \
    }
#define DOS_CALL_SBB(name, reg, function, parameters, inputs)                     \
    static inline int name parameters                                              \
    {                                                                              \
        int result;                                                                \
        asm volatile("mov $" #function ", %%" #reg "\n\tint $0x21\n\tsbbl %%eax, %%eax" \
                     : "=a"(result)                                                \
                     : DOS_UNPAREN inputs                                          \
                     : "memory");                                                  \
        return result;                                                             \
    }
#include "dos/int21.def"
#undef DOS_CALL_SBB
#undef DOS_CALL
#undef DOS_UNPAREN


// The services below answer otherwise than in AX and CF alone.

// AX=4300h the attributes of the file named at DS:DX, in CX; the error
// code instead when it fails.
const uint16_t DOS_READ_ONLY = 0x01;
const uint16_t DOS_DIRECTORY = 0x10;

static inline bool dos_get_attributes(const char *name, uint16_t *attributes)
{
    uint16_t ax, cx;
    bool failed;
    asm volatile("movw $0x4300, %%ax\n\tint $0x21"
                 : "=a"(ax), "=c"(cx), "=@ccc"(failed)
                 : "d"(name)
                 : "memory");
    *attributes = failed ? ax : cx;
    return !failed;
}

// AH=1Ah set the disk transfer area, where 4Eh and 4Fh put what they find.
static inline void dos_set_dta(void *dta)
{
    asm volatile("movb $0x1A, %%ah\n\tint $0x21" : : "d"(dta) : "ax", "memory");
}

// AH=35h the vector of interrupt AL, in ES:BX. ES is put back at once:
// the compiled code counts on ES = DS.
static inline uint32_t dos_get_vector(uint8_t number)
{
    uint16_t segment, offset;
    asm volatile("push %%es\n\tmovb $0x35, %%ah\n\tint $0x21\n\t"
                 "movw %%es, %%ax\n\tpop %%es"
                 : "=a"(segment), "=b"(offset)
                 : "0"((uint16_t)number)
                 : "memory");
    return (uint32_t)segment << 16 | offset;
}

// AH=25h set the vector of interrupt AL to DS:DX; DS is set for the call
// and put back.
static inline void dos_set_vector(uint8_t number, uint32_t vector)
{
    uint16_t ax = number;
    asm volatile("push %%ds\n\tmovw %%cx, %%ds\n\tmovb $0x25, %%ah\n\tint $0x21\n\t"
                 "pop %%ds"
                 : "+a"(ax)
                 : "c"((uint16_t)(vector >> 16)), "d"((uint16_t)vector)
                 : "memory");
}

// AH=4Ch end the program with return code AL (read back as ERRORLEVEL).
[[noreturn]] static inline void dos_exit(uint8_t code)
{
    asm volatile("movb $0x4C, %%ah\n\tint $0x21" : : "a"(code) : "memory");
    __builtin_unreachable();
}

#endif
