# Probes the register chip through DX, then uses the imm8 port forms, and
# exits with the byte the chip answered.
        .code16
        .text
        .globl _start
_start:
        mov     $0x22f, %dx
        mov     $0x80, %al
        out     %al, %dx
        in      %dx, %al
        mov     %al, %bl
        out     %al, $0x80
        in      $0x61, %al
        mov     %bl, %al
        mov     $0x4c, %ah
        int     $0x21
