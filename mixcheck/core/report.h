#ifndef MIXCHECK_CORE_REPORT_H
#define MIXCHECK_CORE_REPORT_H

// The checker's own lines: a bounded line buffer, the one escaping of text
// from the file, the diagnostics with their source line, underline, fix-it
// and notes, sorted by place, and the end of the program on a fault of its
// own. Everything the checker prints goes through write_out (diagnostics,
// tables, summaries) or write_err (problems with the command or a file),
// which the front end sets.

#include <stddef.h>

#include "mixcheck/core/codes.h"
#include "mixcheck/core/options.h"
#include "mixcheck/core/record.h"
#include "mixcheck/core/source.h"

const int LINE_SIZE = 512;

typedef void (*write_fn)(const char *text, size_t length);
extern write_fn write_out;
extern write_fn write_err;
// Ends the program with a status; the front end's exit.
typedef void (*exit_fn)(int status);
extern exit_fn exit_program;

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
void err(const char *format, ...) __attribute__((format(printf, 1, 2)));

// What the lines about one file's route said, for its summary.
struct route_counts {
    int echoes;
    int remarks;
    int warnings;
    int errors;
};

// The diagnostics of one route run (or of the file itself, or of one
// --fix). Each is a first line FILE:LINE:COL: warning: ROUTE: ENTRY:
// message [MXnnn], the source line with the word underlined, a fix-it line
// when one is offered, then its notes. They are kept until flush, which
// prints them sorted by place. An ignored code prints nothing and counts
// nothing; under --quiet only the first line is printed.
struct reporter {
    const options *opt;
    source *s;
    const char *route;          // null: none named
    route_counts *counts;
    severity remark_level;      // what a remark code is reported as
    bool all_errors;            // --fix: every code stops the fix
    bool showing;               // the last diagnostic is being printed
    long at;                    // and its place
};

void init_reporter(reporter *r, const options *opt, source *s, const char *route,
                   route_counts *counts);
// False when the code is ignored, so its notes need not be built. length:
// the bytes of the word to underline from offset.
bool diagnose(reporter *r, long offset, long length, code_id code, const char *entry);
// The fix-it line under the underline: what to write in place of the word.
void fixit(reporter *r, const char *replacement);
void note(reporter *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A note that names a code: its text holds CODE_HERE where "[MXnnn]"
// stands, and the code is given here, so that no text types one. With
// CODE_COUNT it is a note like any other, which holds no CODE_HERE.
#define CODE_HERE "\x05"
void note_naming(reporter *r, code_id code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// A line of its own at a place: --verbose's entry lines, --fix's fixed:
// lines. Sorted with the diagnostics.
void line_at(reporter *r, long offset, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Prints what is kept, sorted by place (a place before the file's first
// byte, -1, for the file as a whole), and forgets it. discard forgets it
// unprinted.
void flush(reporter *r);
void discard(reporter *r);

// The closing line after all files, when a diagnostic was printed: the
// first code shown, with --explain. start_report forgets the codes shown,
// so that a command run again in one process (the fuzzers) starts afresh.
void print_explain_hint(void);
void start_report(void);

void print_file_error(const char *path, const char *text);
[[noreturn]] void internal_error(const char *what);

#endif
