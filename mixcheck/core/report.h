#ifndef MIXCHECK_CORE_REPORT_H
#define MIXCHECK_CORE_REPORT_H

// The checker's findings as they are made: a bounded line buffer, the file
// text marked as the records keep it (records.h), and the reporter, which
// turns what the wording finds into a file's records. Everything the
// checker prints goes through write_out (the renderers' lines, tables and
// summaries, --help) or write_err (problems with the command or a file),
// which the front end sets (system.h); and the end of the program on a
// fault of its own.

#include <stddef.h>

#include "mixcheck/core/codes.h"
#include "mixcheck/core/options.h"
#include "mixcheck/core/record.h"
#include "mixcheck/core/records.h"
#include "mixcheck/core/source.h"
#include "mixcheck/core/system.h"

const int LINE_SIZE = 512;

struct line_buf {
    char text[LINE_SIZE];
    int length;
};

void add(line_buf *b, const char *format, ...) __attribute__((format(printf, 2, 3)));
void add_char(line_buf *b, char c);
// length bytes of text from the file (or of a name) as they stand, as a
// run of a record's text.
void add_escaped(line_buf *b, const char *text, size_t length);
// A token store's text as a run; "" when it is empty.
void add_text(line_buf *b, const char *text);
// A text of the code table, its @NAME@ marks filled in.
void add_expanded(line_buf *b, const char *text);

void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void err(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes one file's records: the file's own findings, or one route run's,
// or one --fix's. A finding is kept with its place, its underline's
// length, its entry and the code; then its fix-its, notes and claims, one
// call each. Items are sorted by place within a group; flush ends a group.
// An ignored code keeps nothing and counts nothing; a finding past the
// caps (records.h) is counted, not kept.
//
// For --fix, on_mend takes each guess-free fix-it as it is made: the
// finding it mends is then not kept, as --fix tells the change instead,
// and one that needs a guess keeps only the note that says why.
struct reporter;

// A guess-free fix-it: length bytes of the file at offset (raw bytes), and
// what is written in their place: text, or with text null the file's own
// bytes [from, to) as --fix keeps them. Each states the final text of its
// bytes, so that two findings that mend one place agree. told: the change
// in words, for --fix's fixed: line at told_at; null when another tells it.
struct mend_spec {
    long offset, length;
    const char *text;
    long from, to;
    long told_at;
    const char *told;
};

typedef void (*mend_fn)(void *context, const reporter *r, const mend_spec *m);

struct reporter {
    const options *opt;
    file_records *file;
    uint8_t route;              // ROUTE_COUNT: none
    route_counts *counts;
    severity remark_level;      // what a remark code is reported as
    bool all_errors;            // --fix: every code stops the fix
    bool showing;               // the last finding is kept: its notes go with it
    mend_fn on_mend;            // --fix's planner; null: the check
    // --fix's run of a route: a finding is kept only when it needs a guess,
    // with the reason alone; the rest, and every line, are not kept.
    bool guesses_only;
    void *mend_context;
    int16_t read;               // the route's read being told, for claims; NO_CLAIM: none
    item open;                  // the last item, until the next one or the group's end
    bool is_open;
    // The arrays' use when the open item began, to forget it whole when
    // its notes do not fit.
    int mark_notes;
    code_id mark_first_code;    // the file's first code before the open finding
    int mark_fixits;
    int mark_text;
};

// A file's records emptied, for the file whose bytes s holds.
void start_records(file_records *f, source *s);
// Text into the file's pool; false when it does not fit.
bool keep_pool_text(file_records *f, const char *text, text_ref *ref);
void init_reporter(reporter *r, const options *opt, file_records *f, uint8_t route,
                   route_counts *counts);
// False when the finding is not kept, so its notes need not be built.
// length: the bytes of the word to underline from offset.
bool diagnose(reporter *r, long offset, long length, code_id code, const char *entry);
// What to write in place of the finding's word: a suggestion, which needs
// a guess.
void fixit(reporter *r, const char *replacement);
// The finding is mended, without a guess, by count fix-its ("" as a text
// deletes the bytes).
void mend_all(reporter *r, const mend_spec *m, int count);
// --fix alone: a change that mends no trap of the reader, which reads the
// file the same either way (letter case, one entry per line, a line end
// at the end), made only to write the file as the manual lays it out.
void change(reporter *r, const mend_spec *m);
// The finding needs a guess, for the reason that the format says; the
// reason is worded only for --fix, which refuses the file then.
void needs_guess(reporter *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A further reason of the last finding that needs a guess, worded only
// for --fix, as a note after the first.
void guess_note(reporter *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
void note(reporter *r, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A note that names a code: its text holds CODE_HERE where "[MXnnn]"
// stands, and the code is given here, so that no text types one. With
// CODE_COUNT it is a note like any other, which holds no CODE_HERE.
#define CODE_HERE "\x05"
void note_naming(reporter *r, code_id code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The last note made says what the card gets, which the DOS screen shows
// without --verbose; with none so marked, it shows the first note.
void card_note(reporter *r);
// The last finding's claims, as its notes word them.
void claim_chip(reporter *r, int byte);        // "level N": chip_level(byte)
void claim_sent(reporter *r, int value);       // "sent as N"
void claim_channel_12(reporter *r, int row);   // "channel 12 gets N"
void claim_master(reporter *r, int side, int value);    // or NOT_SENT
// --verbose: the entry the route read at offset, as read, and what the
// route did; chip_byte: the byte it wrote to the chip, or -1.
void read_line(reporter *r, long offset, const char *entry, const char *action, int chip_byte);
void probe_line(reporter *r, const char *text);
// --verbose: an entry the route never read, and what the note says of it.
void unread_line(reporter *r, long offset, const char *entry, const char *text);
// A line of text alone at a place: --fix's fixed: lines, a count of lines
// not shown.
void line_at(reporter *r, long offset, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The group ends: what comes after is sorted apart. discard forgets every
// item of the file.
void flush(reporter *r);
void discard(reporter *r);

void print_file_error(const char *path, const char *text);
[[noreturn]] void internal_error(const char *what);

#endif
