#ifndef MIXCHECK_CORE_EXPLAIN_H
#define MIXCHECK_CORE_EXPLAIN_H

// The wording: what a route run recorded, turned into diagnostics, by
// files of one job each: the reads (explain_reads.cpp), the header
// (explain_header.cpp), each route's entries (explain_register.cpp,
// explain_dsp.cpp), the file as a whole (explain_file.cpp), the run over
// the records (explain_run.cpp), all on what wording.cpp puts into words.

#include "mixcheck/core/capture.h"
#include "mixcheck/core/reading.h"
#include "mixcheck/core/record.h"
#include "mixcheck/core/report.h"

// What the file says as a whole, found by one read through it.
struct file_facts {
    bool bom;                   // a UTF-8 byte-order mark opens it
    bool utf16;                 // a UTF-16 byte-order mark opens it
    bool layout;                // the entry layout in order, nothing after but a Ctrl-Z
    int layout_entries;         // 13, or 12 for a mono file that stops at MASTERL
    long first_comment;         // the first comment's place, or -1
};

void find_file_facts(file_facts *facts, const file_scan *scan, const source *s);

// The lines about one route run of one file.
struct wording {
    const options *opt;
    source *s;
    const route_run *run;
    const file_facts *facts;
    reporter rep;
    bool end_told;              // the end of the file has had its warning
    int shift_record;           // the record whose word began a shift, or -1
    int current_record;
    int hidden;                 // diagnostics left out after the shift
    bool hide_all;              // UTF-16 text: nothing of the route is worth a line
};

// wording.cpp: a diagnostic of the route, unless a shift earlier in
// the route accounts for it: after the first entry a shift moved, only
// errors are reported.
bool report(wording *w, long offset, long length, code_id code, const char *entry);

void add_place(line_buf *b, wording *w, long offset);
void add_bytes(line_buf *b, const record *r);
// The SB16 registers a record wrote and the level they got, as
// "34h and 35h: 23 of 31"; nothing when it wrote none.
void add_sb16_level(line_buf *b, const record *r);
const compare_info *find_compare(const record *r, const char *expected);
bool compared_equal(const record *r, const char *expected);
long read_offset(const record *r);
long name_length(const record *r);
bool read_failed(const record *r);
// The entry as the route read it: NAME VALUE, NAME (no number) or
// (end of file).
void add_entry_as_read(line_buf *b, const record *r);
void add_read_as_entry(line_buf *b, const read_info *ri);
// --verbose: the entry's own line, what the route did with it; chip_byte:
// the byte it wrote to the chip, or -1.
void info_line(wording *w, long offset, const char *entry, const char *action, int chip_byte);

// explain_reads.cpp: the diagnostics of the reader itself for one entry: a
// word cut short, a read at the end of the file, a value that is not a
// number or missing. sent says whether the route then sent the value it
// held; what_sent says what became of it, for the notes.
void check_reads(wording *w, const record *r, bool sent, bool fold_end);
// For a name that begins where the number before it ended: that number's
// entry and its digits.
void note_glued(wording *w, const record *r);
// A word's own traps: a NUL byte inside it (true when told), more
// characters than are kept.
bool check_nul(wording *w, const word_info *word, const char *entry);
void check_long(wording *w, const word_info *word, const char *entry);
// A number beyond 16 bits, or outside 0..high: sent as what. clamps: a
// value outside is sent clamped; else it is not sent at all (a DSP master).
void check_value(wording *w, const record *r, int high, const char *what, bool clamps);
// --fix: what needs a guess in an entry, read or not: a NUL inside its
// name; then the entry after the layout's last (after_layout), never read;
// or a Ctrl-Z or no channel's name as its name, its value missing, not a
// number or wrapping to 16 bits. False after the entry after the layout's
// last and after a word that is not a number: the entries after it move.
void guess_end_mark(wording *w);
bool check_entry_guesses(wording *w, const read_info *ri, bool after_layout);

// explain_header.cpp
void explain_header(wording *w, const record *r);

// explain_register.cpp
void explain_register_entry(wording *w, const record *r, int index, int bytes_before);
// The mono walk's MASTERR, after the route: it is never read.
void explain_register_unread(wording *w);

// explain_dsp.cpp
void explain_dsp_channel(wording *w, const record *r, int position);
void explain_dsp_master(wording *w, const record *r, int index, bool after_channels);
void explain_guard(wording *w);

// explain_run.cpp: the lines about one route run. fix_scan: for --fix's
// run, the file's scan; it keeps only the findings that need a guess, each
// an error. Null for the check.
const char *route_title(route_kind route);
void explain_run(const options *opt, file_records *f, const route_run *run,
                 const file_facts *facts, route_counts *counts, const file_scan *fix_scan);

// explain_file.cpp: the diagnostics of the file as a whole, before its
// routes: its name, a byte-order mark, UTF-16, comments.
void explain_file(const options *opt, file_records *f, const file_scan *scan,
                  const file_facts *facts, bool name_rule, route_counts *counts);

// Its two parts after the name, for --fix, which takes the comments with
// the mark read as blanks: a byte-order mark [MX117] or UTF-16 [MX118];
// the comments [MX119].
void explain_marks(reporter *rep, const file_facts *facts);
void explain_comments(reporter *rep, const file_scan *scan);

// The name MIXLOAD would open for path, the whole name as typed, against
// path itself [MX113].
void check_mix_name(reporter *rep, const char *path);
// The note on a word that begins a comment [MX119].
void note_comment_word(reporter *rep);

// explain_layout.cpp: --fix's look at the file as laid out, after both
// routes, on the file as --fix reads it (the mark and comments dropped).
// First what needs a guess in it, false when anything does (refused: the
// routes found some already); then, on the same file, its fix-its.
bool explain_layout_guesses(reporter *rep, const mix_bytes *file, const file_scan *scan,
                            bool refused);
void explain_layout_mends(void);

// near.cpp: the one candidate within a typo of word, or null.
const char *nearest(const char *word, const char *const *candidates, int count);
// The name the DSP route's layout gives a channel position 1..12, or a
// master entry 13, 14.
const char *dsp_layout_name(int place);

#endif
