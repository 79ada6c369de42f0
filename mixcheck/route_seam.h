#ifndef MIXCHECK_ROUTE_SEAM_H
#define MIXCHECK_ROUTE_SEAM_H

// Forced into the program's reader and routes when mixcheck builds them
// (-include): their printf and feof get other names, answered by
// capture.cpp, so that the routes' echo lines and messages land in the
// entry that printed them and the DSP route's end-of-file test is seen.
// mixcheck's own printing is never renamed and never captured.

#include <stdio.h>

int capture_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int capture_feof(FILE *stream);

#define printf capture_printf
#define feof capture_feof

#endif
