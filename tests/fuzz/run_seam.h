#ifndef MIXLOAD_TESTS_FUZZ_RUN_SEAM_H
#define MIXLOAD_TESTS_FUZZ_RUN_SEAM_H

// Forced into the program's own sources when they are built into a fuzzer
// (clang -include): the stdio calls, exit and main get other names, so
// that a whole run happens in-process against the mix file in memory and
// ends by returning to the fuzzer. The open, open_mix_file, needs no new
// name: host_run.cpp has it in place of app/open_host.cpp. See host_run.h.

#include <stdio.h>
#include <stdlib.h>

int seam_fclose(FILE *stream);
int seam_getc(FILE *stream);
int seam_ungetc(int c, FILE *stream);
int seam_feof(FILE *stream);
int seam_ferror(FILE *stream);
int seam_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void seam_exit(int status);

#define fclose seam_fclose
#define getc seam_getc
#define ungetc seam_ungetc
#define feof seam_feof
#define ferror seam_ferror
#define printf seam_printf
#define exit seam_exit
#define main mixload_main

#endif
