#ifndef MIXCHECK_CORE_SCREEN_H
#define MIXCHECK_CORE_SCREEN_H

// MIXCHECK.EXE's ways on DOS, which its front end turns on and which the
// host takes for the tests (MIXCHECK_DOS=1, see host/main.cpp): one screen
// of 80 by 25 for a file's check (render_screen.cpp), every line within
// SCREEN_WIDTH columns, its own --help, options in any letter case and
// words beginning with '/' taken as options, ERRORLEVEL for "status".

#include "mixcheck/core/habits.h"
#include "mixcheck/core/options.h"
#include "mixcheck/core/records.h"
#include "mixcheck/core/report.h"

// The last column is left free: a line of 80 characters makes DOS's
// cursor wrap and leaves an empty line after it.
const int SCREEN_WIDTH = 79;

// Turns DOS's ways on or off; on, write_out and write_err, as they are
// set now, are wrapped at SCREEN_WIDTH, so call it after setting them.
void set_dos_habits(bool on);

// The screen for one file: each diagnostic's first line, its source line
// and underline, and the note that says what the card gets, under the
// heading of its route; with --verbose every note, fix-it and line, and
// the summaries; then the --explain hint, when hint, and last the
// verdict, one line naming each route's result.
void render_screen(const file_records *f, const options *opt, bool hint);

// With DOS's ways on: text of length bytes (one line, no line end) written
// out, cut at blanks into lines of SCREEN_WIDTH columns at most, each after
// the first indented by indent; a word too long for a line is cut where it
// must be.
void screen_line(const char *text, int length, int indent);

// --help on DOS, within 23 lines.
void screen_usage(void);

// text with "exit status" and the word "status" as "ERRORLEVEL", added.
void add_dos_words(line_buf *b, const char *text);

#endif
