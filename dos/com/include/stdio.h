#ifndef MIXLOAD_DOS_STDIO_H
#define MIXLOAD_DOS_STDIO_H

#include <stddef.h>

// The subset of <stdio.h> that MIXLOAD uses. One input stream at a time,
// opened "rb", and stdout. Nothing is translated on input; on output
// every "\n" goes out as CR LF.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dos_stream FILE;

#define EOF (-1)

extern FILE dos_stdout;
#define stdout (&dos_stdout)

FILE *fopen(const char *name, const char *mode);
int getc(FILE *stream);
int ungetc(int c, FILE *stream);
int feof(FILE *stream);
int ferror(FILE *stream);
int fclose(FILE *stream);

int printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int fflush(FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
