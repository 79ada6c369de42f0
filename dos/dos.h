#ifndef MIXLOAD_DOS_DOS_H
#define MIXLOAD_DOS_DOS_H

#include <stdint.h>

// INT 21h services. A .COM runs with DS = ES = SS = CS, so every near
// pointer is already a DS offset. DOS reports failure with CF set and
// an error code in AX; only CF is looked at here.

// AH=3Dh open, AL=0 read only. DS:DX is the ASCIZ name; AX is the handle.
static inline bool dos_open_read(const char *name, uint16_t *handle)
{
    uint16_t ax = 0x3D00;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "d"(name)
                 : "memory");
    *handle = ax;
    return !failed;
}

// AH=3Fh read up to CX bytes from handle BX to DS:DX. AX is the count
// read, 0 at end of file.
static inline bool dos_read(uint16_t handle, void *buffer, uint16_t size,
                            uint16_t *count)
{
    uint16_t ax = 0x3F00;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(buffer)
                 : "memory");
    *count = ax;
    return !failed;
}

// AH=40h write CX bytes from DS:DX to handle BX. AX is the count written;
// fewer than CX means the disk is full.
static inline bool dos_write(uint16_t handle, const void *buffer, uint16_t size)
{
    uint16_t ax = 0x4000;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(buffer)
                 : "memory");
    return !failed && ax == size;
}

// AH=3Eh close handle BX.
static inline bool dos_close(uint16_t handle)
{
    uint16_t ax = 0x3E00;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(handle)
                 : "memory");
    return !failed;
}

// AH=4Ch end the program with return code AL (read back as ERRORLEVEL).
[[noreturn]] static inline void dos_exit(uint8_t code)
{
    asm volatile("int $0x21" : : "a"((uint16_t)(0x4C00 | code)) : "memory");
    __builtin_unreachable();
}

#endif
