# Ends a Bochs run from DOS: the bytes of "Shutdown", one by one, to port
# 0x8900 make Bochs exit.
        .code16
        .text
        .globl _start
_start:
        cld
        mov     $0x8900, %dx
        mov     $word, %si
        mov     $word_end - word, %cx
next:
        lodsb
        out     %al, %dx
        loop    next
        int     $0x20

word:   .ascii "Shutdown"
word_end:
