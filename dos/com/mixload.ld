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
        KEEP(*(.version))
    }
    .data : {
        *(.data .data.*)
    }
    /* Nothing runs constructors, and a flat binary has no GOT or PLT, so
       these must stay empty. Named here, they cannot land after .bss and
       pad the file. */
    .must_be_empty : {
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        *(.got .got.* .igot .igot.* .plt .plt.* .iplt .rel.* .rela.*)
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

ASSERT(SIZEOF(.must_be_empty) == 0, "static constructors or PIC code: not supported")
ASSERT(__bss_end + STACK_SIZE <= 0x10000, "program and stack do not fit in 64 KiB")
