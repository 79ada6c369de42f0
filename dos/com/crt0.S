// Entry of MIXLOAD.COM. DOS jumps to CS:0100 with CS = DS = ES = SS on the
// PSP and SP near the top of the segment. The compiled code is 386 code
// (operand and address size prefixes), so everything up to the CPU check
// is plain 8086 code, and the assembler is held to the 8086 until then.

// cpp predefines i386 as 1, which would spoil the .arch line below.
#undef i386

#include "dos/cpu_check.inc"
#include "dos/start.inc"

        .code16
        .arch   i8086
        .section .text.entry, "ax"
        .globl  _start
_start:
        check_386 old_cpu, cpu_ok

old_cpu:
        refuse_old_cpu old_cpu_text

        .arch   i386
cpu_ok:
        // gcc counts on DF = 0 and addresses locals through ESP.
        cld
        movzwl  %sp, %esp

        clear_bss

        calll   dos_start       // never returns

        .section .rodata.old_cpu, "a"
old_cpu_text:
        .ascii  "MIXLOAD needs a 386 or later.\r\n$"

        .section .note.GNU-stack, "", @progbits
