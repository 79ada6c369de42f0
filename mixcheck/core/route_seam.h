#ifndef MIXCHECK_CORE_ROUTE_SEAM_H
#define MIXCHECK_CORE_ROUTE_SEAM_H

// Forced into the program's reader and routes when the checker builds them
// (-include): their stream calls and printf get other names, answered by
// capture.cpp. The reader then reads the file's bytes from memory, the
// routes' echo lines and messages land in the entry that printed them, and
// the DSP route's end-of-file test is seen. The checker's own code is never
// built so.

#include <stdio.h>

int capture_getc(FILE *stream);
int capture_ungetc(int c, FILE *stream);
int capture_feof(FILE *stream);
int capture_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#undef getc
#undef ungetc
#undef feof
#define getc capture_getc
#define ungetc capture_ungetc
#define feof capture_feof
#define printf capture_printf

#endif
