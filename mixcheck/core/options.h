#ifndef MIXCHECK_CORE_OPTIONS_H
#define MIXCHECK_CORE_OPTIONS_H

// The command line, from one table of options that every front end parses
// alike: the same names, no abbreviations, the same messages.

#include "mixcheck/core/codes.h"
#include "mixcheck/core/record.h"

enum output_format { FORMAT_TEXT, FORMAT_JSON };

// What the command asks of each file's check.
struct options {
    output_format format;       // --format
    bool quiet;                 // only the first lines of diagnostics
    bool verbose;               // every entry read, with its port bytes
    bool levels;                // the card's state after each route
    bool fix;
    bool routes[ROUTE_COUNT];
    bool ignored[CODE_COUNT];   // --ignore
};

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

// The options table's row index, for another --help: false past the last.
bool option_row(int index, const char **name, const char **value_name, const char **help);

#endif
