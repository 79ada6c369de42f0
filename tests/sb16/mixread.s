# MIXREAD: prints the SB16 mixer's 256 registers, read through the index
# port 224h and the data port 225h: 16 lines "RR: VV VV ... VV" in hex,
# CR LF after each. It writes only register numbers to 224h, never 225h.
        .code16
        .text
        .globl _start
_start:
        cld
        xor     %bx, %bx                # BL: the register
row:
        mov     %bl, %al
        call    hex
        mov     $':', %dl
        call    put
col:
        mov     $' ', %dl
        call    put
        mov     %bl, %al
        mov     $0x224, %dx
        out     %al, %dx
        inc     %dx
        in      %dx, %al
        call    hex
        inc     %bl
        test    $0x0f, %bl
        jnz     col
        mov     $'\r', %dl
        call    put
        mov     $'\n', %dl
        call    put
        or      %bl, %bl
        jnz     row
        int     $0x20

# hex: AL as two hex digits.
hex:
        push    %ax
        shr     $4, %al
        call    digit
        pop     %ax
        and     $0x0f, %al
digit:
        add     $'0', %al
        cmp     $'9', %al
        jbe     1f
        add     $'A' - '0' - 10, %al
1:
        mov     %al, %dl
# put: DL on standard output.
put:
        mov     $0x02, %ah
        int     $0x21
        ret
