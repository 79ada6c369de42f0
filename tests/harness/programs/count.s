# Exactly 13 instructions: 1 in _start, 10 in spin_loop, 2 in finish.
        .code16
        .text
        .globl _start
_start:
        mov     $10, %cx
spin_loop:
        loop    spin_loop
finish:
        mov     $0x4c00, %ax
        int     $0x21
