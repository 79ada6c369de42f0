# SCRDUMP: writes the text screen, the 4000 bytes at B800:0000 (80 by 25
# cells, each a character and its colour), to SCREEN.BIN in the current
# folder; ERRORLEVEL 1 when the file cannot be made or written.
        .code16
        .text
        .globl _start
_start:
        mov     $name, %dx
        xor     %cx, %cx
        mov     $0x3c, %ah
        int     $0x21
        jc      failed
        mov     %ax, %bx
        push    %ds
        mov     $0xb800, %ax
        mov     %ax, %ds
        xor     %dx, %dx
        mov     $4000, %cx
        mov     $0x40, %ah
        int     $0x21
        pop     %ds
        jc      failed
        cmp     $4000, %ax
        jne     failed
        mov     $0x3e, %ah
        int     $0x21
        mov     $0x4c00, %ax
        int     $0x21
failed:
        mov     $0x4c01, %ax
        int     $0x21
name:
        .asciz  "SCREEN.BIN"
