# The argument picks something the harness does not serve: a an INT 10h,
# b INT 21h function 30h, c a divide error, d a RET through the 0 word on
# the stack to the INT 20h at PSP:0.
        .code16
        .text
        .globl _start
_start:
        mov     0x82, %al
        cmp     $'a', %al
        je      video
        cmp     $'b', %al
        je      dos_version
        cmp     $'c', %al
        je      divide
        cmp     $'d', %al
        je      return
        mov     $0x4c08, %ax
        int     $0x21
video:
        mov     $0x0e41, %ax
        int     $0x10
        jmp     done
dos_version:
        mov     $0x30, %ah
        int     $0x21
        jmp     done
divide:
        mov     $1, %ax
        xor     %bl, %bl
        div     %bl
        jmp     done
return:
        ret
done:
        mov     $0x4c00, %ax
        int     $0x21
