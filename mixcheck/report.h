#ifndef MIXCHECK_REPORT_H
#define MIXCHECK_REPORT_H

// mixcheck's own lines: a bounded line buffer, the one escaping of text
// from the file, the diagnostics with their source line and notes, and the
// end of the program on a fault of its own. Everything mixcheck prints
// goes to report_out through here; the routes' own output never does.

#include <stddef.h>
#include <stdio.h>

#include "mixcheck/codes.h"
#include "mixcheck/mixcheck.h"

const int LINE_SIZE = 2048;

// stdout, or a memory stream when the checker runs inside the fuzzer.
extern FILE *report_out;

struct line_buf {
    char text[LINE_SIZE];
    int length;
};

void add(line_buf *b, const char *format, ...) __attribute__((format(printf, 2, 3)));
// length bytes of text from the file as they stand, with bytes that would
// not show escaped as \xNN.
void add_escaped(line_buf *b, const char *text, size_t length);
// A token store's text, escaped; "" when it is empty.
void add_text(line_buf *b, const char *text);
// A text of the code table, its @NAME@ marks filled in.
void add_expanded(line_buf *b, const char *text);

void out(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The diagnostics of one route run (or of one --fix): each is a first line
// FILE:LINE:COL: warning: ROUTE: ENTRY: message [MXnnn], the source line
// with a caret, then its note lines. An ignored code prints nothing and
// counts nothing; under --quiet only the first line is printed.
struct reporter {
    const options *opt;
    source *s;
    const char *route;          // null: none named
    route_counts *counts;
    bool showing;               // the last diagnostic was printed
    long at;                    // and its place
};

// False when the code is ignored, so its notes need not be built.
bool diagnose(reporter *r, long offset, code_id code, const char *entry);
void note(reporter *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
// FILE:LINE:COL: or FILE: when offset is negative.
void print_place(source *s, long offset);

void print_file_error(const char *path, const char *text);
[[noreturn]] void internal_error(const char *what);

#endif
