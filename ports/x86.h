#ifndef MIXLOAD_X86_H
#define MIXLOAD_X86_H

#include <stdint.h>

// One inline function per x86 instruction. volatile keeps every access
// where it is written: a port read inside a poll loop must not be hoisted.

// in al, dx: reads one byte from an I/O port.
static inline uint8_t inb(uint16_t port)
{
    uint8_t byte;
    asm volatile("inb %1, %0" : "=a"(byte) : "Nd"(port));
    return byte;
}

// out dx, al: writes one byte to an I/O port.
static inline void outb(uint16_t port, uint8_t byte)
{
    asm volatile("outb %0, %1" : : "a"(byte), "Nd"(port));
}

#endif
