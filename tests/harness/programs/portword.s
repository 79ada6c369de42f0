# A word-sized port read, which the harness must refuse.
        .code16
        .text
        .globl _start
_start:
        mov     $0x22c, %dx
        in      %dx, %ax
        mov     $0x4c00, %ax
        int     $0x21
