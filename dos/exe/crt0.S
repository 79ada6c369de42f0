// Entry of MIXCHECK.EXE, a small-model program: one segment of code, one
// of data and stack. DOS jumps to CS:0000 with DS = ES on the PSP and
// SS:SP from the header (the data segment, the top of the stack). The
// data segment's paragraph is the immediate of the first instruction,
// which the header's one relocation makes absolute. The compiled code is
// 386 code, so everything up to the CPU check is plain 8086 code.

#undef i386

#include "dos/cpu_check.inc"
#include "dos/start.inc"

        .code16
        .arch   i8086
        .section .text.entry, "ax"
        .globl  _start
        .globl  dos_data_fixup
_start:
        dos_data_fixup = . + 1
        mov     $__data_paragraph, %ax
        mov     %ax, %ds
        check_386 old_cpu, cpu_ok

old_cpu:
        refuse_old_cpu old_cpu_text

        .arch   i386
cpu_ok:
        // gcc counts on DS = ES = SS, DF = 0, and addresses locals through
        // ESP. MOV to SS holds off interrupts until SP is set too.
        cld
        mov     %es, %bx                // the PSP
        mov     %ds, %ax                // the check used AX
        mov     %ax, %es
        mov     %ax, %ss
        mov     $__stack_top, %sp
        movzwl  %sp, %esp

        clear_bss

        // The PSP's command tail, length byte first, copied before any
        // DOS call can overwrite it (it lies in the default DTA).
        mov     %bx, dos_psp_segment
        mov     $dos_psp_tail, %di
        mov     $0x80, %si
        mov     $0x80, %cx
        mov     %bx, %ds
        rep movsb
        push    %es
        pop     %ds

        calll   dos_exe_start           // never returns

        .section .rodata.old_cpu, "a"
old_cpu_text:
        .ascii  "MIXCHECK needs a 386 or later.\r\n$"

        .section .note.GNU-stack, "", @progbits
