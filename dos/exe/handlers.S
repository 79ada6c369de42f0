// Interrupt handlers that MIXCHECK installs while --fix writes a file, in
// the code segment (their vectors are CS:offset).

        .code16
        .text

        // INT 23h, Ctrl-Break: IRET goes on with the DOS call it broke
        // into, so a break cannot stop the write halfway.
        .globl  dos_break_handler
dos_break_handler:
        iret

        // INT 24h, a critical error ("Abort, Retry, Fail?"): AL = 3 fails
        // the DOS call, which returns error 83; nothing is asked. The
        // error's code (DI's low byte: 0 write-protected, 2 not ready) is
        // kept in dos_critical_code, which lies in the data segment: DOS
        // calls the handler on the program's stack, so SS reaches it.
        .globl  dos_critical_handler
dos_critical_handler:
        mov     %di, %ss:dos_critical_code
        mov     $3, %al
        iret

        .section .note.GNU-stack, "", @progbits
