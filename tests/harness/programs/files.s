# Copies data.txt to stdout in 4-byte reads, closes it, then checks the
# error returns for a missing file and for a handle that is closed.
# With a failing close: checks the handle was freed and exits with 5.
        .code16
        .text
        .globl _start
_start:
        mov     $data_name, %dx
        call    open_data
        mov     %ax, handle
copy:
        mov     $0x3f, %ah
        mov     handle, %bx
        mov     $4, %cx
        mov     $buffer, %dx
        stc
        int     $0x21
        jc      fail
        test    %ax, %ax
        jz      copied
        mov     %ax, %cx
        mov     $0x40, %ah
        mov     $1, %bx
        int     $0x21
        jmp     copy
copied:
        mov     $0x3e, %ah
        mov     handle, %bx
        stc
        int     $0x21
        jc      close_failed
        mov     $closed_text, %dx
        call    print

        # A missing file: CF=1 and AX=2, even when CF was clear before.
        mov     $missing_name, %dx
        mov     $0x3d00, %ax
        clc
        int     $0x21
        jnc     fail
        cmp     $2, %ax
        jne     fail
        mov     $missing_text, %dx
        call    print

        # The closed handle: CF=1 and AX=6.
        mov     $0x3e, %ah
        mov     handle, %bx
        clc
        int     $0x21
        jnc     fail
        cmp     $6, %ax
        jne     fail
        mov     $bad_handle_text, %dx
        call    print
        mov     $0x4c00, %ax
        int     $0x21

# DOS hands out the lowest free handle, so a reopen that gets the same
# handle shows that the failing close did close the file.
close_failed:
        cmp     $6, %ax
        jne     fail
        mov     $data_name, %dx
        call    open_data
        cmp     handle, %ax
        jne     fail
        mov     $close_failed_text, %dx
        call    print
        mov     $0x4c05, %ax
        int     $0x21

fail:
        mov     $0x4c09, %ax
        int     $0x21

open_data:
        mov     $0x3d00, %ax
        stc
        int     $0x21
        jc      fail
        ret

print:
        mov     $0x09, %ah
        int     $0x21
        ret

handle:                 .word 0
buffer:                 .space 8
data_name:              .asciz "data.txt"
missing_name:           .asciz "missing.txt"
closed_text:            .ascii "closed\r\n$"
missing_text:           .ascii "missing: 2\r\n$"
bad_handle_text:        .ascii "bad handle: 6\r\n$"
close_failed_text:      .ascii "close failed, handle freed\r\n$"
