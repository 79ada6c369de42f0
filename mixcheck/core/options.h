#ifndef MIXCHECK_CORE_OPTIONS_H
#define MIXCHECK_CORE_OPTIONS_H

// What the command asks of each file's check, as the parse of its
// command line (command.h) gives it.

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

#endif
