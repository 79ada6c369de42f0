/* MIXLOAD.COM: one 64 KiB segment, loaded by DOS at offset 0x100 after the
   PSP. The file is .text, .rodata and .data; .bss follows them in memory
   and is cleared by crt0, and the stack sits at the top of the segment. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;

SECTIONS
{
    . = 0x100;

    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
    }
    /* Nothing runs constructors here; keep them out of the program. */
    .init_array : {
        *(.init_array .init_array.* .ctors .ctors.*)
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }

    /DISCARD/ : {
        *(.eh_frame*)
        *(.comment)
        *(.note*)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")
ASSERT(__bss_end + STACK_SIZE <= 0x10000, "program and stack do not fit in 64 KiB")
