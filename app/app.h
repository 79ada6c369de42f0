#ifndef MIXLOAD_APP_H
#define MIXLOAD_APP_H

#include <stdio.h>

// Exit statuses. A failure is never reported as success.
const int EXIT_OPEN_FAILED = 1;
const int EXIT_SYNTAX_ERROR = 2;
const int EXIT_DSP_NOT_RESPONDING = 3;
const int EXIT_READ_FAILED = 5;
const int EXIT_NOT_SB16 = 6;

// Opens the mix file name for reading, as bytes; null when it cannot be
// opened, a folder included. DOS's open (dos/file.cpp) refuses a folder
// itself; the host's (app/open_host.cpp) refuses it as DOS does.
FILE *open_mix_file(const char *name);

// "MIXLOAD " and the version (app/version.cpp).
extern const char mixload_version[];

// True when arg, the first argument, is exactly "/?".
bool is_help_request(const char *arg);

// True when arg, the first argument, is exactly "/16": the SB16's mixer.
bool is_sb16_request(const char *arg);

// Prints the short help of MIXLOAD /? on stdout.
void print_help(void);

#endif
