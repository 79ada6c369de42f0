#ifndef MIXLOAD_DOS_CHECK_SETJMP_H
#define MIXLOAD_DOS_CHECK_SETJMP_H

// setjmp and longjmp for g++ -m16 code (dos/exe/setjmp.S): the registers a
// call must keep (EBX, ESI, EDI, EBP), ESP and the 32-bit return address.
// Segment registers never change in MIXCHECK, so they are not kept.

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long jmp_buf[6];

int setjmp(jmp_buf env) __attribute__((returns_twice));
[[noreturn]] void longjmp(jmp_buf env, int value);

#ifdef __cplusplus
}
#endif

#endif
