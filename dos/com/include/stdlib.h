#ifndef MIXLOAD_DOS_STDLIB_H
#define MIXLOAD_DOS_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Flushes stdout and ends the program; ERRORLEVEL is the low 8 bits.
void exit(int status) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
