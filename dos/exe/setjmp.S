// setjmp and longjmp for MIXCHECK's g++ -m16 code, built with
// -mregparm=3: the first argument comes in EAX, the second in EDX, and
// calls and returns are 32-bit. The buffer keeps EBX, ESI, EDI, EBP,
// ESP as it is after the return, and the return address. DS, ES and SS
// never change in the program, so they are not kept.

        .code16gcc
        .text
        .globl  setjmp
setjmp:
        movl    %ebx, 0(%eax)
        movl    %esi, 4(%eax)
        movl    %edi, 8(%eax)
        movl    %ebp, 12(%eax)
        leal    4(%esp), %ecx
        movl    %ecx, 16(%eax)
        movl    (%esp), %ecx
        movl    %ecx, 20(%eax)
        xorl    %eax, %eax
        retl

        // longjmp(env, value): setjmp returns value, or 1 for 0.
        .globl  longjmp
longjmp:
        movl    %eax, %ecx
        movl    %edx, %eax
        testl   %eax, %eax
        jnz     1f
        incl    %eax
1:      movl    0(%ecx), %ebx
        movl    4(%ecx), %esi
        movl    8(%ecx), %edi
        movl    12(%ecx), %ebp
        movl    16(%ecx), %esp
        jmpl    *20(%ecx)

        .section .note.GNU-stack, "", @progbits
