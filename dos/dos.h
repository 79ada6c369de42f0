#ifndef MIXLOAD_DOS_DOS_H
#define MIXLOAD_DOS_DOS_H

#include <stdint.h>

// INT 21h services. A .COM runs with DS = ES = SS = CS, so every near
// pointer is already a DS offset. DOS reports failure with CF set and
// an error code in AX; only CF is looked at here.
//
// The function number is loaded inside the asm: gcc, taking the code for
// 32-bit, would load AX with a 6-byte movl where movb to AH takes 2.

// AH=3Dh open, AL=0 read only. DS:DX is the ASCIZ name; AX is the handle.
static inline bool dos_open_read(const char *name, uint16_t *handle)
{
    uint16_t ax;
    bool failed;
    asm volatile("movw $0x3D00, %%ax\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "d"(name)
                 : "memory");
    *handle = ax;
    return !failed;
}

// AH=3Fh read up to CX bytes from handle BX to DS:DX. *count is the count
// read, 0 at end of file; false when CF is set, a failed read (AX is then
// the error code, not a count). CX and DX are loaded in the asm as well
// (%w: the 16-bit form), for the same reason.
static inline bool dos_read(uint16_t handle, void *buffer, uint16_t size,
                            uint16_t *count)
{
    uint16_t ax;
    bool failed;
    asm volatile("movw %w[size], %%cx\n\tmovw %w[buffer], %%dx\n\t"
                 "movb $0x3F, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "b"(handle), [size] "ri"(size), [buffer] "ri"(buffer)
                 : "cx", "dx", "memory");
    *count = ax;
    return !failed;
}

// AH=40h write CX bytes from DS:DX to handle BX. AX is the count written;
// fewer than CX means the disk is full.
static inline bool dos_write(uint16_t handle, const void *buffer, uint16_t size)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x40, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(buffer)
                 : "memory");
    return !failed && ax == size;
}

// AH=3Eh close handle BX. 0, or -1 when CF is set: SBB makes it from CF.
static inline int dos_close(uint16_t handle)
{
    int result;
    asm volatile("movb $0x3E, %%ah\n\tint $0x21\n\tsbbl %%eax, %%eax"
                 : "=a"(result)
                 : "b"(handle)
                 : "memory");
    return result;
}

// AH=4Ch end the program with return code AL (read back as ERRORLEVEL).
[[noreturn]] static inline void dos_exit(uint8_t code)
{
    asm volatile("movb $0x4C, %%ah\n\tint $0x21" : : "a"(code) : "memory");
    __builtin_unreachable();
}

#endif
