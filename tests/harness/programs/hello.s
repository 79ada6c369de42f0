# Checks the start state a .COM gets from DOS, echoes the command tail with
# INT 21h 40h, prints a '$' string with 09h and exits with status 3.
# Any start-state mismatch exits with status 9.
        .code16
        .text
        .globl _start
_start:
        # SP is 0xFFFE and the word there is 0.
        cmp     $0xfffe, %sp
        jne     bad
        mov     %sp, %bx
        cmpw    $0, (%bx)
        jne     bad
        # The PSP: INT 20h at 0, the top-of-memory segment at 2.
        cmpw    $0x20cd, 0
        jne     bad
        cmpw    $0xa000, 2
        jne     bad
        # CS = DS = ES = SS.
        mov     %cs, %ax
        mov     %ds, %bx
        cmp     %ax, %bx
        jne     bad
        mov     %es, %bx
        cmp     %ax, %bx
        jne     bad
        mov     %ss, %bx
        cmp     %ax, %bx
        jne     bad
        # The upper half of ESP holds garbage, as the harness promises.
        mov     %esp, %eax
        shr     $16, %eax
        test    %ax, %ax
        jz      bad
        # The tail ends in CR.
        mov     0x80, %cl
        xor     %ch, %ch
        mov     %cx, %si
        cmpb    $0x0d, 0x81(%si)
        jne     bad

        mov     $open_text, %dx
        mov     $open_end - open_text, %cx
        call    write
        mov     $0x81, %dx
        mov     %si, %cx
        call    write
        mov     $close_text, %dx
        mov     $close_end - close_text, %cx
        call    write
        mov     $dollar_text, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4c03, %ax
        int     $0x21

bad:
        mov     $0x4c09, %ax
        int     $0x21

# Writes CX bytes at DX to stdout; the harness must clear CF and return CX.
write:
        mov     $0x40, %ah
        mov     $1, %bx
        stc
        int     $0x21
        jc      bad
        cmp     %cx, %ax
        jne     bad
        ret

open_text:      .ascii "tail=["
open_end:
close_text:     .ascii "]\r\n"
close_end:
dollar_text:    .ascii "dollar\r\n$"
