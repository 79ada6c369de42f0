#ifndef MIXLOAD_DOS_CHECK_STDIO_H
#define MIXLOAD_DOS_CHECK_STDIO_H

#include <stdarg.h>
#include <stddef.h>

// What MIXCHECK's core takes from <stdio.h>: the formatting into a buffer
// (dos/exe/format.cpp) and the FILE type and EOF that the program's reader
// names. The reader's stream calls are the core's own (route_seam.h), so
// no stream call is declared here.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dos_check_stream FILE;

#define EOF (-1)

int vsnprintf(char *buffer, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
int snprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
