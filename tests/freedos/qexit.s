# QEXIT N: ends a QEMU run from DOS with status 2N+1, through QEMU's
# isa-debug-exit device at port 0xf4. N is the decimal number in the
# command tail (0 to 255); bytes other than digits are skipped.
        .code16
        .text
        .globl _start
_start:
        cld
        mov     $0x81, %si
        xor     %bx, %bx
next:
        lodsb
        cmp     $0x0d, %al
        je      done
        sub     $'0', %al
        cmp     $9, %al
        ja      next
        # BL = BL * 10 + digit; MUL overwrites AH, so the digit waits in CL.
        mov     %al, %cl
        mov     $10, %al
        mul     %bl
        add     %cl, %al
        mov     %al, %bl
        jmp     next
done:
        mov     %bl, %al
        out     %al, $0xf4
        int     $0x20
