#ifndef MIXCHECK_CORE_COMMAND_H
#define MIXCHECK_CORE_COMMAND_H

// The command line, from one table of options that every front end parses
// alike: the same names, no abbreviations, the same messages.

#include "mixcheck/core/options.h"

// What the command line asks for.
struct command {
    options opt;
    char **files;               // gathered at the front of argv
    int file_count;
};

const int PARSED = -1;

// PARSED, or the exit status to end with at once: --help, --version and
// --explain print their text; a bad command line prints its problem on
// write_err (report.h).
int parse_command(int argc, char **argv, command *c);

#endif
