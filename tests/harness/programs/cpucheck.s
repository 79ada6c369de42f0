# With no argument: an 8086/286/386 check through FLAGS bits 12-15, which
# prints the CPU and exits with 4 on an 8086 or 286. With argument a, b or
# c: runs one instruction an 8086 lacks, then exits with 0.
        .code16
        .text
        .globl _start
_start:
        cmpb    $0, 0x80
        je      check
        mov     0x82, %al
        cmp     $'a', %al
        je      prefixed_out
        cmp     $'b', %al
        je      push_immediate
        cmp     $'c', %al
        je      two_byte_opcode
        mov     $0x4c08, %ax
        int     $0x21

check:
        pushf
        pop     %ax
        and     $0x0fff, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xf000, %ax
        cmp     $0xf000, %ax
        je      is_8086
        pushf
        pop     %ax
        or      $0xf000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        test    $0xf000, %ax
        jz      is_286
        mov     $text_386, %dx
        call    print
        # 386 code runs normally when no old CPU is emulated.
        movl    $0x12345678, %eax
        push    $5
        pop     %bx
        shl     $2, %bx
        movzbw  %bl, %ax
        mov     $0x22c, %dx
        out     %al, %dx
        mov     $0x4c00, %ax
        int     $0x21

is_8086:
        # A segment prefix is fine on an 8086.
        movb    %cs:text_8086, %al
        cmp     $'8', %al
        jne     bad
        mov     $text_8086, %dx
        call    print
        mov     $0x4c04, %ax
        int     $0x21
is_286:
        mov     $text_286, %dx
        call    print
        mov     $0x4c04, %ax
        int     $0x21
bad:
        mov     $0x4c09, %ax
        int     $0x21

# An operand-size prefix on a byte OUT: still a byte access.
prefixed_out:
        mov     $0x22c, %dx
        mov     $0x55, %al
        .byte   0x66
        out     %al, %dx
        jmp     done
push_immediate:
        push    $5
        pop     %ax
        jmp     done
two_byte_opcode:
        movzbw  %al, %ax
done:
        mov     $0x4c00, %ax
        int     $0x21

print:
        mov     $0x09, %ah
        int     $0x21
        ret

text_8086:      .ascii "8086\r\n$"
text_286:       .ascii "286\r\n$"
text_386:       .ascii "386\r\n$"
