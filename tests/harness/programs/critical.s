# A critical error's handler and what DOS does with its answer. The tail's
# first word is the answer, 0 Ignore to 3 Fail, or "-": no handler of its
# own (DOS's prompt asks). Opens data.txt and reads 8 bytes from it into a
# buffer of dashes, then prints what the handler saw on entry ("AH=.. AL=..
# DI=.." in hex, or nothing when it was not called) and the buffer. A
# failed read ends with its error code as the status; a read ends with 0.
        .code16
        .text
        .globl _start
_start:
        movb    0x82, %al
        cmpb    $'-', %al
        je      no_handler
        sub     $'0', %al
        mov     %al, answer
        mov     $0x2524, %ax
        mov     $handler, %dx
        int     $0x21
no_handler:
        mov     $0x3d00, %ax
        mov     $data_name, %dx
        int     $0x21
        jc      failed
        mov     %ax, %bx
        mov     $0x3f, %ah
        mov     $8, %cx
        mov     $buffer, %dx
        int     $0x21
        jc      failed
        mov     %ax, count
        call    tell_entry
        mov     $0x40, %ah
        mov     $1, %bx
        mov     count, %cx
        mov     $buffer, %dx
        int     $0x21
        mov     $0x4c00, %ax
        int     $0x21
failed:
        push    %ax
        call    tell_entry
        pop     %ax
        mov     $0x4c, %ah
        int     $0x21

# The registers the handler was entered with, when it was.
tell_entry:
        cmpb    $0, called
        je      told
        mov     $entry_text, %di
        mov     entry_ax, %ax
        xchg    %al, %ah
        call    hex_byte
        add     $5, %di
        xchg    %al, %ah
        call    hex_byte
        add     $5, %di
        mov     entry_di, %ax
        call    hex_byte
        mov     $entry_line, %dx
        mov     $0x09, %ah
        int     $0x21
told:
        ret

# AL as two hex digits at DI, DI moved past them.
hex_byte:
        push    %ax
        mov     %al, %ah
        shr     $4, %al
        call    hex_digit
        mov     %ah, %al
        and     $0x0f, %al
        call    hex_digit
        pop     %ax
        ret
hex_digit:
        add     $'0', %al
        cmp     $'9', %al
        jbe     1f
        add     $'A' - '9' - 1, %al
1:      mov     %al, (%di)
        inc     %di
        ret

# DS is the program's here: a .COM has one segment.
handler:
        movb    $1, %cs:called
        mov     %ax, %cs:entry_ax
        mov     %di, %cs:entry_di
        mov     %cs:answer, %al
        iret

data_name:      .asciz  "data.txt"
entry_line:     .ascii  "AH="
entry_text:     .ascii  "..  AL=..  DI=..\r\n$"
answer:         .byte   0
called:         .byte   0
entry_ax:       .word   0
entry_di:       .word   0
count:          .word   0
buffer:         .ascii  "--------"
