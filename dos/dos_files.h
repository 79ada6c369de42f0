#ifndef MIXLOAD_DOS_DOS_FILES_H
#define MIXLOAD_DOS_DOS_FILES_H

#include <stdint.h>

// The INT 21h services MIXCHECK uses beyond those in dos.h (open, read,
// write, exit, which it shares). As there, DOS reports failure with CF set
// and an error code in AX; each call here gives false and that code. A
// small-model program has DS = ES = SS on its data segment, so every near
// pointer is a DS offset.

// AH=3Dh open, AL=access mode (0 read, 1 write, 2 both); AX is the handle.
static inline bool dos_open(const char *name, uint8_t mode, uint16_t *handle)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x3D, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "0"((uint16_t)mode), "d"(name)
                 : "memory");
    *handle = ax;
    return !failed;
}

// AH=3Ch create (or truncate) the file named at DS:DX with attributes CX
// (0: a plain file), opened for writing; AX is the handle.
static inline bool dos_create(const char *name, uint16_t *handle)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x3C, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "c"(0), "d"(name)
                 : "memory");
    *handle = ax;
    return !failed;
}

// AH=5Bh create a new file named at DS:DX (attributes CX = 0), opened for
// writing; fails, with code 80, when the file exists. DOS 3.0 or later.
static inline bool dos_create_new(const char *name, uint16_t *handle)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x5B, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "c"(0), "d"(name)
                 : "memory");
    *handle = ax;
    return !failed;
}

// The code a short write stands for: DOS's "insufficient disk space".
const uint16_t DOS_DISK_FULL = 39;

// AH=3Eh close handle BX; *error is the code when CF is set.
static inline bool dos_close_handle(uint16_t handle, uint16_t *error)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x3E, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "b"(handle)
                 : "memory");
    *error = ax;
    return !failed;
}

// AH=3Fh read up to CX bytes from handle BX to DS:DX; *count is the count
// read (0 at the end of the file), or the error code when it fails.
static inline bool dos_read_handle(uint16_t handle, void *buffer, uint16_t size,
                                   uint16_t *count)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x3F, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(buffer)
                 : "memory");
    *count = ax;
    return !failed;
}

// AH=40h write CX bytes from DS:DX to handle BX; *count is the count
// written (fewer than CX: the disk is full), or the error code.
static inline bool dos_write_handle(uint16_t handle, const void *buffer, uint16_t size,
                                    uint16_t *count)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x40, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(buffer)
                 : "memory");
    *count = ax;
    return !failed;
}

// AH=41h delete the file named at DS:DX.
static inline bool dos_delete(const char *name, uint16_t *error)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x41, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "d"(name)
                 : "memory");
    *error = ax;
    return !failed;
}

// AH=56h rename DS:DX to ES:DI (ES = DS here); fails when the new name
// exists.
static inline bool dos_rename(const char *from, const char *to, uint16_t *error)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x56, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "d"(from), "D"(to)
                 : "memory");
    *error = ax;
    return !failed;
}

// AX=4300h the attributes of the file named at DS:DX, in CX.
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

// AH=4Eh find the first file matching the pattern at DS:DX with no
// attribute beyond read-only and archive; AH=4Fh the next one. The name
// found is at offset 30 of the DTA.
static inline bool dos_find_first(const char *pattern, uint16_t *error)
{
    uint16_t ax;
    bool failed;
    asm volatile("movb $0x4E, %%ah\n\tint $0x21"
                 : "=a"(ax), "=@ccc"(failed)
                 : "c"(0), "d"(pattern)
                 : "memory");
    *error = ax;
    return !failed;
}

static inline bool dos_find_next(void)
{
    bool failed;
    asm volatile("movb $0x4F, %%ah\n\tint $0x21" : "=@ccc"(failed) : : "ax", "memory");
    return !failed;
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

#endif
