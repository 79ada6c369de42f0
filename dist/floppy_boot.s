# The boot code of the release floppy image, for when it is left in the
# drive at boot: as on a DOS floppy without the system, it says that this
# is not a boot disk, waits for a key and has the BIOS boot again, instead
# of mformat's code, which goes on to the hard disk and, with none, asks
# the BIOS to boot again at once, for ever. It fills only the boot
# sector's code area, from 3Eh, where mformat's jump leads, up to the
# partition entry mformat writes at 1BEh; package.cmake puts it there.
# 8086 code. The BIOS loads the sector at linear 7C00h, with CS:IP either
# 0000:7C00 or 07C0:0000, so the code sets DS itself and jumps only by
# relative jumps.

        .code16
        .arch   i8086
        .text
        .globl  _start

LOAD = 0x7c00
CODE_START = 0x3e
CODE_END = 0x1be

_start:
        cli
        xor     %ax, %ax
        mov     %ax, %ds
        mov     %ax, %ss
        mov     $LOAD, %sp
        sti
        cld
        mov     $(LOAD + CODE_START + message - _start), %si

        # INT 10h AH=0Eh: write the character in AL as a teletype on page
        # BH (BL, the colour, counts in graphics modes only).
print:
        lodsb
        test    %al, %al
        jz      wait_key
        mov     $0x0e, %ah
        mov     $0x0007, %bx
        int     $0x10
        jmp     print

        # INT 16h AH=00h: wait for a key and take it from the buffer.
wait_key:
        xor     %ah, %ah
        int     $0x16

        # INT 19h: the BIOS's bootstrap loader starts the boot again.
        int     $0x19

message:
        .asciz  "Not a boot disk: remove it and press a key\r\n"

        # Zeros up to the partition entry; an error if the code outgrows it.
        .org    CODE_END - CODE_START, 0
