#ifndef MIXCHECK_EXPLAIN_H
#define MIXCHECK_EXPLAIN_H

// The wording's parts shared by the two routes' files.

#include "mixcheck/mixcheck.h"
#include "mixcheck/report.h"

// The lines about one route run of one file.
struct wording {
    const options *opt;
    source *s;
    const route_run *run;
    reporter rep;
    bool end_told;              // the end of the file has had its warning
};

void add_place(line_buf *b, wording *w, long offset);
void add_bytes(line_buf *b, const record *r);
int out_count(const record *r);
int nth_out(const record *r, int index);
const compare_info *find_compare(const record *r, const char *expected);
long read_offset(const record *r);
bool read_failed(const record *r);
// The entry as the route read it: NAME VALUE, NAME (no number) or
// (end of file).
void add_entry_as_read(line_buf *b, const record *r);
// The index in channel_sequence of a name, or -1.
int channel_kind(const char *name);
bool is_end_mark(const char *name);
// --verbose: the entry's own line, what the route did with it.
void info_line(wording *w, long offset, const char *text);
// The diagnostics of the reader itself for one entry: a word cut short, a
// read at the end of the file, a value that is not a number. used says
// whether the route then sent the value it held.
void check_reads(wording *w, const record *r, bool used);
void check_clamped(wording *w, const record *r, int high, const char *what);

// explain_register.cpp
void explain_register_entry(wording *w, const record *r, int bytes_before);

// explain_dsp.cpp
void explain_dsp_channel(wording *w, const record *r, int position);
void explain_dsp_master(wording *w, const record *r, int index, bool after_channels);
void explain_guard(wording *w);

#endif
