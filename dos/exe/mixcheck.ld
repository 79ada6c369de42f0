/* MIXCHECK.EXE, small model: an MZ header, the code segment (CS, offsets
   from 0) and the data segment (DS = ES = SS, offsets from 0): .rodata
   and .data, then .bss and the stack, which take no room in the file;
   between the two, the far texts, read through copies alone. g++
   -m16 code reads every datum, jump tables included, through DS, so all
   of .rodata is in the data segment. After the stack, on a paragraph of
   its own, lies the far area (FAR_SIZE bytes, outside DS), which only the
   front end's far copies reach. The header is made here: DOS loads the
   file past it, adds the load segment to the one relocated word (the
   data paragraph in crt0's first instruction) and to SS. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* STACK_SIZE comes from the link (mixcheck/dos/dos.cmake), which checks
   the deepest chain of calls against it. */
/* At least mixcheck/dos/front.h's FAR_END, which the program checks. */
FAR_SIZE = 0xD300;
HEADER_SIZE = 32;

SECTIONS
{
    .header 0 : AT(0) {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(__file_size % 512)                /* bytes in the last page */
        SHORT((__file_size + 511) / 512)        /* pages of 512 bytes */
        SHORT(1)                                /* relocations */
        SHORT(HEADER_SIZE / 16)                 /* header paragraphs */
        SHORT(__extra_paragraphs)               /* memory beyond the file: least */
        SHORT(__extra_paragraphs)               /* and most */
        SHORT(__data_paragraph)                 /* SS, relocated */
        SHORT(__stack_top)                      /* SP */
        SHORT(0)                                /* checksum, unused */
        SHORT(_start)                           /* IP */
        SHORT(0)                                /* CS, relocated */
        SHORT(28)                               /* the relocation table's place */
        SHORT(0)                                /* overlay */
        SHORT(dos_data_fixup)                   /* the relocation: offset */
        SHORT(0)                                /*   and segment */
    }

    .text 0 : AT(HEADER_SIZE) {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    __text_end = .;
    /* Texts read only through far copies (mixcheck/core/far_text.h), in
       paragraphs of their own after the code: CS plus __fartext_paragraph
       is their segment. */
    __fartext_paragraph = (__text_end + 15) / 16;
    .fartext 0 : AT(HEADER_SIZE + __fartext_paragraph * 16) {
        *(.fartext .fartext.*)
    }
    __fartext_size = SIZEOF(.fartext);
    __data_paragraph = __fartext_paragraph + (__fartext_size + 15) / 16;

    .rodata 0 : AT(HEADER_SIZE + __data_paragraph * 16) {
        *(.rodata .rodata.*)
        KEEP(*(.version))
    }
    .data : {
        *(.data .data.*)
    }
    .must_be_empty : {
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        *(.got .got.* .igot .igot.* .plt .plt.* .iplt .rel.* .rela.*)
    }
    __data_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __stack_top = (__bss_end + STACK_SIZE + 15) / 16 * 16;
    __far_paragraph = __stack_top / 16;
    __far_size = FAR_SIZE;
    __file_size = HEADER_SIZE + __data_paragraph * 16 + __data_end;
    __extra_paragraphs = (__stack_top + FAR_SIZE - __data_end + 15) / 16;

    /DISCARD/ : {
        *(.eh_frame*)
        *(.comment)
        *(.note*)
    }
}

ASSERT(SIZEOF(.must_be_empty) == 0, "static constructors or PIC code: not supported")
ASSERT(__text_end <= 0x10000, "the code does not fit its 64 KiB segment")
ASSERT(__stack_top <= 0xFFF0, "data, bss and stack do not fit their 64 KiB segment")
